#pragma once

#include "Comms/LinkInterface.h"

#include <atomic>

class LogReplayConfiguration;
class LogReplayWorker;
class QThread;

// A telemetry log played back as a live link: its worker, on a thread of its own, delivers the
// logged frames as received bytes; frames sent to the replayed vehicle are dropped.
class LogReplayLink : public LinkInterface
{
    Q_OBJECT

public:
    explicit LogReplayLink(const SharedLinkConfigurationPtr &config, QObject *parent = nullptr);
    ~LogReplayLink() override;

    // What the replay controller invokes playback slots on, queued.
    LogReplayWorker *worker() const { return _worker; }

    void disconnect() override;
    bool isConnected() const override;
    bool isLogReplay() const override { return true; }

signals:
    void logFileStats(uint32_t logDurationSecs);
    void playbackStarted();
    void playbackPaused();
    void playbackAtEnd();
    void playbackPercentCompleteChanged(double percentComplete);
    void currentLogTimeSecs(uint32_t secs);

protected slots:
    void _writeBytes(const QByteArray &bytes) override;

private slots:
    void _onConnected();
    void _onDisconnected();
    void _onErrorOccurred(const QString &errorString);
    void _onDataReceived(const QByteArray &data);
    void _onReplaySuspensionChanged(bool suspended);

private:
    bool _connect() override;

    const LogReplayConfiguration *_replayConfig = nullptr;
    LogReplayWorker *_worker = nullptr;
    QThread *_workerThread = nullptr;
    std::atomic<bool> _disconnectedEmitted{false};
    bool _suspending = false;
};
