#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

// Minimal stand-in for start-up order: one value kept in the settings file
// under a group (empty = top level) and a key, with the change signals of the
// fact system.
class Fact : public QObject
{
    Q_OBJECT

public:
    Fact(const QString &settingsGroup, const QString &name, const QVariant &defaultValue, QObject *parent = nullptr);

    QString name() const { return _name; }
    QVariant rawValue() const;
    void setRawValue(const QVariant &value);

signals:
    void rawValueChanged(const QVariant &value);
    void valueChanged(const QVariant &value);

private:
    QString _key() const;

    QString _settingsGroup;
    QString _name;
    QVariant _defaultValue;
};
