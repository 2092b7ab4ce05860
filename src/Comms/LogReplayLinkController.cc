/*
 * Translates between QML properties and one replay link. Writes to play state, position and speed
 * become queued slot calls on the link's worker, and the signals relayed by the link update the
 * values kept here. With a link set, isPlaying and percentComplete therefore change when the
 * worker reports back, not when QML writes them. setLink makes and cuts these connections, and a
 * link that disconnects is dropped the same way.
 */
#include "LogReplayLinkController.h"

#include "Comms/LogReplayLink.h"
#include "Comms/LogReplayWorker.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtQml/qqml.h>

#include <cmath>

OBK_LOGGING_CATEGORY(LogReplayLinkControllerLog, "Comms.LogReplayLinkController")

namespace {
// A NaN on either side counts as a difference, so even NaN after NaN is stored and signalled.
bool differs(double a, double b)
{
    return std::isnan(a) || std::isnan(b) || a != b;
}
} // namespace

LogReplayLinkController::LogReplayLinkController(QObject *parent)
    : QObject(parent)
{
    qCDebug(LogReplayLinkControllerLog) << this;
}

LogReplayLinkController::~LogReplayLinkController()
{
    qCDebug(LogReplayLinkControllerLog) << this;
}

QString LogReplayLinkController::timeText(uint32_t secs)
{
    // For 7384 s the minutes are 7384 / 60 = 123, reduced to 3, and the seconds are 4; with 7384 /
    // 3600 = 2 hours the result is "02h:03m:04s". The width of 2 is a minimum, so 100 hours show
    // three digits.
    const QString minutesSeconds = QStringLiteral("%1m:%2s")
                                       .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
                                       .arg(secs % 60, 2, 10, QLatin1Char('0'));
    if (secs / 3600 >= 1) {
        return QStringLiteral("%1h:").arg(secs / 3600, 2, 10, QLatin1Char('0')) + minutesSeconds;
    }
    return minutesSeconds;
}

void LogReplayLinkController::setLink(LogReplayLink *link)
{
    // Setting the same link again also passes through here. The old connections are cut before new
    // ones are made, so no handler runs twice for one signal.
    if (_link) {
        (void)disconnect(_link, nullptr, this, nullptr);
        (void)disconnect(this, nullptr, _link, nullptr);
        _isPlaying = false;
        emit isPlayingChanged(false);
        _percentComplete = 0;
        emit percentCompleteChanged(0);
        // No reported second equals -1, so the next link's first time is shown even when it is 0.
        _playheadSecs = -1;
        _playheadTime.clear();
        emit playheadTimeChanged(_playheadTime);
        _totalTime.clear();
        emit totalTimeChanged(_totalTime);
        // Cleared before the signal, so a handler that reads the link gets null.
        _link.clear();
        emit linkChanged(nullptr);
    }
    if (!link) {
        return;
    }
    _link = link;
    (void)connect(link, &LogReplayLink::logFileStats, this, &LogReplayLinkController::_logFileStats);
    (void)connect(link, &LogReplayLink::playbackStarted, this, &LogReplayLinkController::_playbackStarted);
    (void)connect(link, &LogReplayLink::playbackPaused, this, &LogReplayLinkController::_playbackPaused);
    (void)connect(link, &LogReplayLink::playbackAtEnd, this, &LogReplayLinkController::_playbackAtEnd);
    (void)connect(link, &LogReplayLink::playbackPercentCompleteChanged, this,
                  &LogReplayLinkController::_playbackPercentCompleteChanged);
    (void)connect(link, &LogReplayLink::currentLogTimeSecs, this, &LogReplayLinkController::_currentLogTimeSecs);
    (void)connect(link, &LinkInterface::disconnected, this, &LogReplayLinkController::_linkDisconnected);
    (void)connect(this, &LogReplayLinkController::playbackSpeedChanged, link,
                  [this](double speed) { _invokeOnWorker("setPlaybackSpeed", speed); });
    // Sent once the connections stand, so a handler may already start playback or change the
    // speed.
    emit linkChanged(link);
}

void LogReplayLinkController::_invokeOnWorker(const char *slot)
{
    // The slot is looked up by name at run time: renaming it in the worker breaks the call without
    // a compile error. With no link the request is dropped.
    if (_link && _link->worker()) {
        (void)QMetaObject::invokeMethod(_link->worker(), slot, Qt::QueuedConnection);
    }
}

void LogReplayLinkController::_invokeOnWorker(const char *slot, double value)
{
    if (_link && _link->worker()) {
        (void)QMetaObject::invokeMethod(_link->worker(), slot, Qt::QueuedConnection, Q_ARG(double, value));
    }
}

void LogReplayLinkController::setIsPlaying(bool playing)
{
    // _isPlaying is left alone until playbackStarted or playbackPaused comes back, so a play
    // request the worker ignores does not show as playing.
    _invokeOnWorker(playing ? "play" : "pause");
}

void LogReplayLinkController::setPercentComplete(double percentComplete)
{
    // The worker limits the value to 0 to 100 and answers with the percentage it reached, which
    // can differ because it stops at a whole frame.
    _invokeOnWorker("movePlayhead", percentComplete);
}

void LogReplayLinkController::setTotalTime(const QString &totalTime)
{
    if (totalTime != _totalTime) {
        _totalTime = totalTime;
        emit totalTimeChanged(_totalTime);
    }
}

void LogReplayLinkController::setPlayheadTime(const QString &playheadTime)
{
    if (playheadTime != _playheadTime) {
        _playheadTime = playheadTime;
        emit playheadTimeChanged(_playheadTime);
    }
}

void LogReplayLinkController::setPlaybackSpeed(double playbackSpeed)
{
    if (differs(playbackSpeed, _playbackSpeed)) {
        _playbackSpeed = playbackSpeed;
        // This signal does two jobs: it updates QML and, through the connection made in setLink,
        // takes the speed to the worker.
        emit playbackSpeedChanged(_playbackSpeed);
    }
}

void LogReplayLinkController::_currentLogTimeSecs(uint32_t secs)
{
    // Several reports within the same second cause one text change.
    if (int(secs) != _playheadSecs) {
        _playheadSecs = int(secs);
        _playheadTime = timeText(secs);
        emit playheadTimeChanged(_playheadTime);
    }
}

void LogReplayLinkController::_linkDisconnected()
{
    setLink(nullptr);
}

void LogReplayLinkController::_logFileStats(uint32_t logDurationSecs)
{
    setTotalTime(timeText(logDurationSecs));
}

void LogReplayLinkController::_playbackAtEnd()
{
    // The worker sends playbackPaused just before its end signal, so _isPlaying is normally false
    // already and nothing more is emitted.
    _playbackPaused();
}

void LogReplayLinkController::_playbackPaused()
{
    if (_isPlaying) {
        _isPlaying = false;
        emit isPlayingChanged(false);
    }
}

void LogReplayLinkController::_playbackPercentCompleteChanged(double percentComplete)
{
    if (differs(percentComplete, _percentComplete)) {
        _percentComplete = percentComplete;
        emit percentCompleteChanged(_percentComplete);
    }
}

void LogReplayLinkController::_playbackStarted()
{
    if (!_isPlaying) {
        _isPlaying = true;
        emit isPlayingChanged(true);
    }
}

// The replay status bar and the log viewer each make their own controller.
static void obkRegisterLogReplayQmlTypes()
{
    qmlRegisterType<LogReplayLinkController>("OBK", 1, 0, "LogReplayLinkController");
    qmlRegisterUncreatableType<LogReplayLink>("OBK", 1, 0, "LogReplayLink", QStringLiteral("Made by the link manager"));
}
// Runs while the application object is being constructed, so the types are known before QML using
// them is loaded.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterLogReplayQmlTypes)
