#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

class Fact;
class SettingsFact;

// The application's own settings group, stored at the root of the settings
// file. Only the save directory exists so far; the other keys come with the
// application settings.
class AppSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *savePath READ savePath CONSTANT)
    Q_PROPERTY(QString settingsSavePath READ settingsSavePath NOTIFY savePathsChanged)

public:
    explicit AppSettings(QObject *parent = nullptr);
    ~AppSettings() override;

    Fact *savePath();
    QString settingsSavePath() { return _childSavePath(QStringLiteral("Settings")); }

    // The child folder under the save directory; empty when the save directory
    // is not set or does not exist. The child itself is not created.
    QString _childSavePath(const QString &childName);

signals:
    void savePathsChanged();

private:
    SettingsFact *_savePathFact = nullptr;
};
