#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

class AppSettings;
class Fact;
class LogManager;
class SettingsFact;

// The disk log's switches and the log viewer's export format, stored in the
// settings file's "LogManager" section. The log manager follows the disk-log
// facts while it runs; the user interface reads saveFormat to suggest a suffix.
class LogManagerSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *diskLoggingEnabled READ diskLoggingEnabled CONSTANT)
    Q_PROPERTY(Fact *diskLoggingMaxFileSizeMB READ diskLoggingMaxFileSizeMB CONSTANT)
    Q_PROPERTY(Fact *diskLoggingMaxBackupFiles READ diskLoggingMaxBackupFiles CONSTANT)
    Q_PROPERTY(Fact *saveFormat READ saveFormat CONSTANT)

public:
    explicit LogManagerSettings(QObject *parent = nullptr);
    ~LogManagerSettings() override;

    Fact *diskLoggingEnabled();
    Fact *diskLoggingMaxFileSizeMB();
    Fact *diskLoggingMaxBackupFiles();
    Fact *saveFormat();

    // Makes the log manager follow these facts, the log folder and the
    // timestamp option of `appSettings`; once per manager.
    void connectLogManager(LogManager *manager, AppSettings *appSettings);

private:
    SettingsFact *_diskLoggingEnabledFact = nullptr;
    SettingsFact *_diskLoggingMaxFileSizeMBFact = nullptr;
    SettingsFact *_diskLoggingMaxBackupFilesFact = nullptr;
    SettingsFact *_saveFormatFact = nullptr;
};
