/*
 * Decides which tile failures are worth a log line, with one record per failing host kept in a
 * hash behind a mutex. A failure creates or updates the host's record and a success removes it;
 * both find it through the same hostKey.
 */
#include "OBKTileHostStatus.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"

#include <QtCore/QUrl>

#include <algorithm>

OBK_LOGGING_CATEGORY(OBKTileHostStatusLog, "QtLocationPlugin.OBKTileHostStatus")

OBKTileHostStatus &OBKTileHostStatus::instance()
{
    static OBKTileHostStatus status;
    return status;
}

QString OBKTileHostStatus::hostKey(const QUrl &url)
{
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString();
}

bool OBKTileHostStatus::noteFailure(const QUrl &url, int &untold)
{
    const QString key = hostKey(url);
    const qint64 now = OBKClock::nowMsecs();
    QMutexLocker lock(&_mutex);
    auto it = _hosts.find(key);
    if (it == _hosts.end()) {
        // Room is made only before a new key goes in, so the table stays within kMaxHosts. The
        // episode told longest ago goes.
        if (_hosts.size() >= kMaxHosts) {
            const auto oldest = std::min_element(_hosts.begin(), _hosts.end(), [](const Episode &a, const Episode &b) {
                return a.lastToldMsecs < b.lastToldMsecs;
            });
            _hosts.erase(oldest);
        }
        _hosts.insert(key, Episode{now, 0});
        untold = 0;
        return true;
    }
    // The window runs from the last told failure: told at 0, failures at 20000 and 59999 are
    // counted, and one at 60000 is told with untold = 2.
    if (now - it->lastToldMsecs < kRepeatWarningMsecs) {
        ++it->untold;
        return false;
    }
    untold = std::exchange(it->untold, 0);
    it->lastToldMsecs = now;
    return true;
}

bool OBKTileHostStatus::noteSuccess(const QUrl &url)
{
    QMutexLocker lock(&_mutex);
    if (_hosts.isEmpty()) {
        return false;
    }
    const bool known = _hosts.remove(hostKey(url)) > 0;
    if (known) {
        qCDebug(OBKTileHostStatusLog) << "tiles arrive again from" << hostKey(url);
    }
    return known;
}

void OBKTileHostStatus::reset()
{
    QMutexLocker lock(&_mutex);
    _hosts.clear();
}
