#pragma once

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QString>

class QUrl;

// Keeps the log readable while a tile host cannot be reached: a map asks for
// dozens of tiles a second, and each would fail the same way. The first
// failure of a host is logged, later ones at most once a minute while the host
// keeps failing (with how many went untold); a tile that arrives from the host
// ends the episode, so the next failure is told at once.
class OBKTileHostStatus
{
public:
    static constexpr qint64 kRepeatWarningMsecs = 60000;
    // Hosts come from the provider table and the custom URL, but a custom URL can change without
    // end: past this many the oldest episodes are forgotten (their next failure is told again).
    static constexpr qsizetype kMaxHosts = 64;

    static OBKTileHostStatus &instance();

    // Whether this failure is to be logged, and how many failures of the host went untold
    // before it. Times come from the program's clock.
    bool noteFailure(const QUrl &url, int &untold);
    // True when the host had failures on record: it is back.
    bool noteSuccess(const QUrl &url);
    // Forgets every host (tests).
    void reset();

    // The host part that names a server: scheme, host and port.
    static QString hostKey(const QUrl &url);

private:
    struct Episode
    {
        qint64 lastToldMsecs = 0;
        int untold = 0;
    };

    QMutex _mutex;
    QHash<QString, Episode> _hosts;
};
