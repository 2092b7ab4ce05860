/*
 * Holds the path of the log to replay and carries it between copies and the settings. Copying into
 * an existing object and loading both go through setFilename, so filenameChanged is emitted only
 * for a path that differs.
 */
#include "LogReplayConfiguration.h"

#include <QtCore/QSettings>

LogReplayConfiguration::LogReplayConfiguration(const QString &name, QObject *parent)
    : LinkConfiguration(name, parent)
{
}

LogReplayConfiguration::LogReplayConfiguration(const LogReplayConfiguration *copy, QObject *parent)
    : LinkConfiguration(copy, parent), _filename(copy->_filename)
{
}

LogReplayConfiguration::~LogReplayConfiguration() = default;

void LogReplayConfiguration::setFilename(const QString &filename)
{
    if (filename != _filename) {
        _filename = filename;
        emit filenameChanged();
    }
}

void LogReplayConfiguration::copyFrom(const LinkConfiguration *source)
{
    LinkConfiguration::copyFrom(source);
    // For a source of another link type the cast gives null: the common part is copied and the
    // path stays.
    if (const auto *replay = qobject_cast<const LogReplayConfiguration *>(source)) {
        setFilename(replay->filename());
    }
}

void LogReplayConfiguration::loadFromSettings(QSettings &settings, const QString &root)
{
    settings.beginGroup(root);
    // A missing key yields an empty path, which replaces one set before.
    setFilename(settings.value(QStringLiteral("logFilename"), QString()).toString());
    settings.endGroup();
}

void LogReplayConfiguration::saveToSettings(QSettings &settings, const QString &root) const
{
    settings.beginGroup(root);
    settings.setValue(QStringLiteral("logFilename"), _filename);
    settings.endGroup();
}

QString LogReplayConfiguration::settingsTitle() const
{
    return tr("Log Replay Link Settings");
}
