/*
 * Adds the log's path to the common link configuration and overrides what code holding only the
 * base type needs to copy, store and tell apart a replay link.
 */
#pragma once

#include "Comms/LinkConfiguration.h"

// The link configuration of a telemetry log played back as a link: the log file's path.
class LogReplayConfiguration : public LinkConfiguration
{
    Q_OBJECT
    Q_PROPERTY(QString filename READ filename WRITE setFilename NOTIFY filenameChanged)

public:
    explicit LogReplayConfiguration(const QString &name, QObject *parent = nullptr);
    explicit LogReplayConfiguration(const LogReplayConfiguration *copy, QObject *parent = nullptr);
    ~LogReplayConfiguration() override;

    // The replay worker reads this when it opens the log, so a later change takes effect at the
    // next connect.
    QString filename() const { return _filename; }
    void setFilename(const QString &filename);

    void copyFrom(const LinkConfiguration *source) override;
    LinkType linkType() const override { return TypeLogReplay; }
    void loadFromSettings(QSettings &settings, const QString &root) override;
    void saveToSettings(QSettings &settings, const QString &root) const override;
    QString settingsURL() const override { return QStringLiteral("LogReplaySettings.qml"); }
    QString settingsTitle() const override;

signals:
    void filenameChanged();

private:
    // Change it through setFilename, or property bindings are not told.
    QString _filename;
};
