#pragma once

#include <QtCore/QMetaType>
#include <QtCore/QString>

#include <limits>

// One tile of an offline set's download list.
struct OBKTile
{
    enum TileState { StatePending = 0, StateDownloading = 1, StateError = 2, StateComplete = 3 };

    int x = 0;
    int y = 0;
    int z = 0;
    quint64 set = std::numeric_limits<quint64>::max();
    QString hash;
    int type = -1;
};
Q_DECLARE_METATYPE(OBKTile)
