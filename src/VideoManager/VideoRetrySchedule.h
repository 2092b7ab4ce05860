#pragma once

#include "Utilities/Time/OBKTimer.h"
#include "VideoSourceCheck.h"

#include <QtCore/QObject>
#include <QtCore/QString>

// The one schedule of tries to start a receiver again after its stream was lost or would not
// start. Tries follow the auto-reconnect setting's back-off (1, 2, 4, 8, 16, then every 30 s);
// between them the source is looked at, and a try is due at once when it is back. A try asked for
// while one is pending adds none: a receiver that reports one loss twice still retries once.
class VideoRetrySchedule : public QObject
{
    Q_OBJECT

public:
    VideoRetrySchedule(const QString &receiverName, QObject *parent = nullptr);

    // Schedules the next try for a receiver of `uri`; false, changing nothing, while one is pending.
    bool schedule(const QString &uri);
    bool pending() const { return _timer.isActive(); }
    // Drops a pending try; the tries made so far stay counted.
    void cancel();
    // Drops a pending try, and the next one comes after the shortest delay again.
    void reset();
    int attempts() const { return _attempts; }
    VideoSourceCheck *sourceCheck() { return &_check; }

signals:
    void due();

private:
    void _fire();

    QString _name;
    OBKTimer _timer;
    VideoSourceCheck _check;
    int _attempts = 0;
};
