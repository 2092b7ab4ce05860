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
    return stream.status() == QDataStream::Ok || device.size() == 0;
}

bool writeMap(QIODevice &device, const QSettings::SettingsMap &map)
{
    writes().append(map);
    QDataStream stream(&device);
    stream << map;
    return stream.status() == QDataStream::Ok;
}

QSettings::Format caseSensitiveRecording()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("obkrec"), readMap, writeMap, Qt::CaseSensitive);
    return format;
}

QSettings::Format caseInsensitive()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("obkci"), readMap, writeMap, Qt::CaseInsensitive);
    return format;
}

} // namespace TestSettingsFormat
