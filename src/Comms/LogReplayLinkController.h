/*
 * Gives QML a cached view of one replay. The private slots receive what the link relays from its
 * worker and update the fields, while the setters for playing and position only send requests. A
 * value read straight after such a write is therefore still the old one.
 */
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

class LogReplayLink;

// Behind the replay status bar: play/pause, playhead and total time texts, percent played and
// playback speed of one replay link. It reaches the link's worker only by queued invocations.
class LogReplayLinkController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LogReplayLink *link READ link WRITE setLink NOTIFY linkChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying WRITE setIsPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(double percentComplete READ percentComplete WRITE setPercentComplete NOTIFY percentCompleteChanged)
    Q_PROPERTY(QString totalTime READ totalTime WRITE setTotalTime NOTIFY totalTimeChanged)
    Q_PROPERTY(QString playheadTime READ playheadTime WRITE setPlayheadTime NOTIFY playheadTimeChanged)
    Q_PROPERTY(double playbackSpeed READ playbackSpeed WRITE setPlaybackSpeed NOTIFY playbackSpeedChanged)

public:
    explicit LogReplayLinkController(QObject *parent = nullptr);
    ~LogReplayLinkController() override;

    // Null when no link is set, and also once the link has been destroyed.
    LogReplayLink *link() const { return _link; }
    void setLink(LogReplayLink *link);
    bool isPlaying() const { return _isPlaying; }
    void setIsPlaying(bool playing);
    double percentComplete() const { return _percentComplete; }
    void setPercentComplete(double percentComplete);
    QString totalTime() const { return _totalTime; }
    // The next length reported by the worker overwrites a text set here.
    void setTotalTime(const QString &totalTime);
    QString playheadTime() const { return _playheadTime; }
    void setPlayheadTime(const QString &playheadTime);
    double playbackSpeed() const { return _playbackSpeed; }
    // Log time is divided by this factor: at 2.0, 1000 ms of log play in 500 ms.
    void setPlaybackSpeed(double playbackSpeed);

    // "00m:07s", "01h:02m:05s"; hours are never reduced.
    static QString timeText(uint32_t secs);

signals:
    void isPlayingChanged(bool isPlaying);
    void linkChanged(LogReplayLink *link);
    void percentCompleteChanged(double percentComplete);
    // Also what carries a new speed to the worker.
    void playbackSpeedChanged(double playbackSpeed);
    void playheadTimeChanged(const QString &playheadTime);
    void totalTimeChanged(const QString &totalTime);

private slots:
    void _currentLogTimeSecs(uint32_t secs);
    void _linkDisconnected();
    void _logFileStats(uint32_t logDurationSecs);
    void _playbackAtEnd();
    void _playbackPaused();
    void _playbackPercentCompleteChanged(double percentComplete);
    void _playbackStarted();

private:
    void _invokeOnWorker(const char *slot);
    void _invokeOnWorker(const char *slot, double value);

    bool _isPlaying = false;
    // From 0 to 100, as last reported rather than as last requested.
    double _percentComplete = 0;
    // The second the playhead text stands for, -1 when there is none.
    int _playheadSecs = -1;
    // Kept when the link changes, unlike the play state, position and texts.
    double _playbackSpeed = 1.0;
    QString _playheadTime;
    QString _totalTime;
    // Not owned. It turns null by itself when the link is deleted, and later requests are then
    // dropped.
    QPointer<LogReplayLink> _link;
};
