#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

class Fact;
class SettingsFact;

// The application's own settings group, stored at the root of the settings
// file. Only the keys that start-up reads exist so far; the others come with
// the application settings.
class AppSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_MOC_INCLUDE("FactSystem/Fact.h")

    Q_PROPERTY(Fact *audioMuted READ audioMuted CONSTANT)
    Q_PROPERTY(Fact *audioVolume READ audioVolume CONSTANT)
    Q_PROPERTY(Fact *savePath READ savePath CONSTANT)
    Q_PROPERTY(Fact *followTarget READ followTarget CONSTANT)
    Q_PROPERTY(Fact *disableAllPersistence READ disableAllPersistence CONSTANT)
    Q_PROPERTY(QString settingsSavePath READ settingsSavePath NOTIFY savePathsChanged)
    Q_PROPERTY(QString telemetrySavePath READ telemetrySavePath NOTIFY savePathsChanged)

public:
    explicit AppSettings(QObject *parent = nullptr);
    ~AppSettings() override;

    Fact *audioMuted() const;
    Fact *audioVolume() const;
    Fact *savePath() const;
    Fact *followTarget() const;
    // Nothing is written to disk while set (telemetry logs among others).
    Fact *disableAllPersistence() const;

    QString settingsSavePath() const { return _childSavePath(QStringLiteral("Settings")); }
    QString telemetrySavePath() const { return _childSavePath(QStringLiteral("Telemetry")); }

    // The child folder under the save directory; empty when the save directory
    // is not set or does not exist. The child itself is not created.
    QString _childSavePath(const QString &childName) const;

signals:
    void savePathsChanged();

private slots:
    // Creates the save directory and its child folders.
    void _checkSavePathDirectories();

private:
    SettingsFact *_fact(SettingsFact *&cache, const char *name) const;

    mutable SettingsFact *_audioMutedFact = nullptr;
    mutable SettingsFact *_audioVolumeFact = nullptr;
    mutable SettingsFact *_savePathFact = nullptr;
    mutable SettingsFact *_followTargetFact = nullptr;
    mutable SettingsFact *_disableAllPersistenceFact = nullptr;
};
