#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QMetaType>
#include <QtCore/QString>

#include <limits>

// One tile image on its way into or out of the cache; set all bits = default set.
struct OBKCacheTile
{
    quint64 set = std::numeric_limits<quint64>::max();
    QString hash;
    QByteArray img;
    QString format;
    QString type;
};
Q_DECLARE_METATYPE(OBKCacheTile)
