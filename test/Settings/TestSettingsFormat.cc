/*
 * A QSettings format that stores maps through QDataStream and keeps a copy of each map handed over
 * for writing.
 */
#include "TestSettingsFormat.h"

#include <QtCore/QDataStream>
#include <QtCore/QIODevice>

namespace TestSettingsFormat {

QList<QSettings::SettingsMap> &writes()
{
    static QList<QSettings::SettingsMap> recorded;
    return recorded;
}

bool readMap(QIODevice &device, QSettings::SettingsMap &map)
{
    QDataStream stream(&device);
    stream >> map;
    // An empty file leaves the stream in an error state, yet counts as a valid empty map.
    return stream.status() == QDataStream::Ok || device.size() == 0;
}

bool writeMap(QIODevice &device, const QSettings::SettingsMap &map)
{
    writes().append(map);
    QDataStream stream(&device);
    stream << map;
    return stream.status() == QDataStream::Ok;
}

QSettings::Format recording()
{
    // Registered once, so repeated calls return the same format.
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("obkrec"), readMap, writeMap);
    return format;
}

} // namespace TestSettingsFormat
