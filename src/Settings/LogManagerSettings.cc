/*
 * Supplies the disk log's facts and ties them to a running log manager. connectLogManager first
 * hands over the current values, subscribes to later changes, and starts the disk log as its last
 * step. After that, a change to a fact reaches the manager or its model through the signal alone.
 */
#include "LogManagerSettings.h"

#include "AppSettings.h"
#include "FactSystem/SettingsFact.h"
#include "Utilities/Logging/LogManager.h"
#include "Utilities/Logging/LogModel.h"

#include <QtCore/QPointer>

LogManagerSettings::LogManagerSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("LogManager"), QStringLiteral("LogManager"), parent)
{
}

LogManagerSettings::~LogManagerSettings() = default;

Fact *LogManagerSettings::diskLoggingEnabled()
{
    return _settingsFact(_diskLoggingEnabledFact, QStringLiteral("diskLoggingEnabled"));
}

Fact *LogManagerSettings::diskLoggingMaxFileSizeMB()
{
    return _settingsFact(_diskLoggingMaxFileSizeMBFact, QStringLiteral("diskLoggingMaxFileSizeMB"));
}

Fact *LogManagerSettings::diskLoggingMaxBackupFiles()
{
    return _settingsFact(_diskLoggingMaxBackupFilesFact, QStringLiteral("diskLoggingMaxBackupFiles"));
}

Fact *LogManagerSettings::saveFormat()
{
    return _settingsFact(_saveFormatFact, QStringLiteral("saveFormat"));
}

void LogManagerSettings::connectLogManager(LogManager *manager, AppSettings *appSettings)
{
    // Once the disk log has started, a further call returns here, which keeps the connections from
    // being made twice.
    if (!manager || !appSettings || manager->diskLoggingStarted()) {
        return;
    }
    // Set directly as well, because the connection below only reports later changes.
    manager->_setLogDirectory(appSettings->logSavePath());
    // Queued: the new save path is announced before its folders are created,
    // and "Logs" must exist by the time it is looked up.
    const QPointer<AppSettings> app(appSettings);
    // The manager is the context object, so the connection ends when the manager is destroyed.
    connect(
        appSettings, &AppSettings::savePathsChanged, manager,
        [manager, app] {
            // A queued call can still arrive after the settings object is gone; the QPointer is
            // null by then and the call does nothing.
            if (app) {
                manager->_setLogDirectory(app->logSavePath());
            }
        },
        Qt::QueuedConnection);

    Fact *enabled = diskLoggingEnabled();
    // Connecting does not replay the current value, so it is applied by hand first; the limits and
    // the timestamp option below follow the same pattern.
    manager->setDiskLoggingEnabled(enabled->rawValue().toBool());
    connect(enabled, &Fact::rawValueChanged, manager,
            [manager](const QVariant &value) { manager->setDiskLoggingEnabled(value.toBool()); });

    Fact *maxFileSize = diskLoggingMaxFileSizeMB();
    Fact *maxBackupFiles = diskLoggingMaxBackupFiles();
    manager->setMaxFileSizeMB(maxFileSize->rawValue().toUInt());
    manager->setMaxBackupFiles(static_cast<int>(maxBackupFiles->rawValue().toUInt()));
    connect(maxFileSize, &Fact::rawValueChanged, manager,
            [manager](const QVariant &value) { manager->setMaxFileSizeMB(value.toUInt()); });
    connect(maxBackupFiles, &Fact::rawValueChanged, manager,
            [manager](const QVariant &value) { manager->setMaxBackupFiles(static_cast<int>(value.toUInt())); });

    Fact *elapsed = appSettings->showAppLogTimestampAsElapsedTime();
    LogModel *model = manager->model();
    model->setTimestampAsElapsed(elapsed->rawValue().toBool());
    connect(elapsed, &Fact::rawValueChanged, model,
            [model](const QVariant &value) { model->setTimestampAsElapsed(value.toBool()); });

    // Comes last so that the log starts with its folder, switch and limits already in place.
    manager->startDiskLogging();
}
