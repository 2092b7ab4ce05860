#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

// Where the log tests find the shared sample logs, and how they write a log of their own.
namespace LogTestFiles {

inline QString dataFlashSample(const QString &name)
{
    return QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/samples/ardupilot-dataflash/") + name;
}

inline QString ulogSample(const QString &name)
{
    return QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/samples/px4-ulog/") + name;
}

// The written file's path; empty when it could not be written whole.
inline QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return QString();
    }
    return file.fileName();
}

} // namespace LogTestFiles
