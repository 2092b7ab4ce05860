/*
 * Runs a single-shot back-off timer and a source check side by side; whichever ends first goes
 * through _fire(), which stops both and emits due(). Whether a try is pending is the timer's state
 * alone, so news from the source check counts only while the timer runs. The attempt count grows
 * with each accepted schedule(), survives cancel() and _fire(), and returns to zero in reset().
 */
#include "VideoRetrySchedule.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "VideoManager/VideoReceiver/VideoLog.h"
#include "VideoManager/VideoReceiver/VideoReceiver.h"

#include <algorithm>

OBK_LOGGING_CATEGORY(VideoRetryScheduleLog, "Video.VideoRetrySchedule")

namespace {
// The attempt number shown stops here.
constexpr int maxShownAttempt = 30;
}

VideoRetrySchedule::VideoRetrySchedule(const QString &receiverName, QObject *parent)
    : QObject(parent)
    , _name(receiverName)
    , _timer(this)
    , _check(this)
{
    _timer.setSingleShot(true);
    (void) connect(&_timer, &OBKTimer::timeout, this, &VideoRetrySchedule::_fire);
    (void) connect(&_check, &VideoSourceCheck::sourceBack, this, [this] {
        if (!pending()) {
            return;
        }
        qCInfo(VideoRetryScheduleLog).noquote() << "Video" << _name << "source is back: reconnect #" + QString::number(_attempts)
                                                << "now";
        _fire();
    });
}

bool VideoRetrySchedule::schedule(const QString &uri)
{
    if (pending()) {
        qCDebug(VideoRetryScheduleLog).noquote() << "Video" << _name << "reconnect #" + QString::number(_attempts)
                                                 << "already scheduled";
        return false;
    }
    // The delay follows the count before this try: the first call passes 0 and counts 1, and from
    // the thirty-first on 30 goes in and 30 stays.
    const int previous = _attempts;
    _attempts = std::min(previous + 1, maxShownAttempt);
    const int delaySecs = VideoReceiver::reconnectDelaySecs(previous);
    qCInfo(VideoRetryScheduleLog).noquote() << "Video" << _name << "reconnect #" + QString::number(_attempts) << "in" << delaySecs
                                            << "s" << VideoLog::loggableUri(uri);
    _timer.start(delaySecs * 1000);
    // A wait of a second is no longer than a look.
    if (delaySecs * 1000 > VideoSourceCheck::lookIntervalMs) {
        _check.start(uri);
    }
    return true;
}

void VideoRetrySchedule::cancel()
{
    _timer.stop();
    _check.stop();
}

void VideoRetrySchedule::reset()
{
    cancel();
    _check.forget();
    _attempts = 0;
}

void VideoRetrySchedule::_fire()
{
    // Stopped before the signal, so pending() is already false and a slot on due() can call
    // schedule() right away.
    cancel();
    emit due();
}
