#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariant>

#include <memory>

// The "LogManager" settings group: disk-log switches and the export format.
// Keys, defaults and ranges come from ":/json/LogManager.SettingsGroup.json";
// values persist in the settings file under the group "LogManager".
class LogManagerSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool diskLoggingEnabled READ diskLoggingEnabled WRITE setDiskLoggingEnabled NOTIFY diskLoggingEnabledChanged)
    Q_PROPERTY(int diskLoggingMaxFileSizeMB READ diskLoggingMaxFileSizeMB WRITE setDiskLoggingMaxFileSizeMB NOTIFY diskLoggingMaxFileSizeMBChanged)
    Q_PROPERTY(int diskLoggingMaxBackupFiles READ diskLoggingMaxBackupFiles WRITE setDiskLoggingMaxBackupFiles NOTIFY diskLoggingMaxBackupFilesChanged)
    Q_PROPERTY(int saveFormat READ saveFormat WRITE setSaveFormat NOTIFY saveFormatChanged)

public:
    enum SaveFormat {
        SaveFormatText = 0,
        SaveFormatCsv = 1,
    };
    Q_ENUM(SaveFormat)

    static constexpr const char *settingsGroup = "LogManager";
    static constexpr const char *metaDataFile = ":/json/LogManager.SettingsGroup.json";

    explicit LogManagerSettings(QObject *parent = nullptr);
    ~LogManagerSettings() override;

    bool diskLoggingEnabled() const;
    int diskLoggingMaxFileSizeMB() const;
    int diskLoggingMaxBackupFiles() const;
    int saveFormat() const;

    // A value outside the key's range (or choices) is refused and returns false.
    bool setDiskLoggingEnabled(bool enabled);
    bool setDiskLoggingMaxFileSizeMB(int megabytes);
    bool setDiskLoggingMaxBackupFiles(int count);
    bool setSaveFormat(int format);

signals:
    void diskLoggingEnabledChanged();
    void diskLoggingMaxFileSizeMBChanged();
    void diskLoggingMaxBackupFilesChanged();
    void saveFormatChanged();

private:
    struct Key;
    QVariant _value(const QString &name) const;
    bool _setValue(const QString &name, const QVariant &value, void (LogManagerSettings::*changed)());

    struct Private;
    std::unique_ptr<Private> _d;
};
