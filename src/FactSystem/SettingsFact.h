#pragma once

#include "Fact.h"

// A Fact whose value lives in the settings file: read once when the fact is
// created, written back at every change of the raw value.
class SettingsFact : public Fact
{
    Q_OBJECT
    Q_PROPERTY(bool userVisible READ userVisible CONSTANT)

public:
    explicit SettingsFact(QObject *parent = nullptr);
    SettingsFact(const QString &settingsGroup, FactMetaData *metaData, QObject *parent = nullptr);
    SettingsFact(const SettingsFact &other, QObject *parent = nullptr);
    ~SettingsFact() override;

    const SettingsFact &operator=(const SettingsFact &other);

    QString settingsGroup() const { return _settingsGroup; }
    bool userVisible() const { return _visible; }
    // Groups that force a setting visible call this right after creating it.
    void setVisible(bool visible) { _visible = visible; }

private slots:
    void _rawValueChanged(const QVariant &value);

private:
    QString _settingsGroup;
    bool _visible = true;
};
