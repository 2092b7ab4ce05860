#pragma once

#include "MAVLink/MAVLinkCodec.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QObject>

#include <atomic>

class LogReplayConfiguration;
class OBKTimer;

// Plays a telemetry log (each frame preceded by an 8-byte time stamp in microseconds since the
// epoch) on the link's thread: the frames leave at the pace they were recorded, scaled by the
// playback speed. It scans with the parser state of MAVLink channel 0, which no link is given.
// It never touches main-thread objects: suspension requests go out as signals.
class LogReplayWorker : public QObject
{
    Q_OBJECT

public:
    explicit LogReplayWorker(const LogReplayConfiguration *config);
    ~LogReplayWorker() override;

    bool isConnected() const { return _connected.load(); }
    // Set by the link before each connect, from the main thread's view of the vehicles.
    void setVehicleActive(bool active) { _vehicleActive.store(active); }

    // Entries due within this of each other leave in one burst.
    static constexpr int burstWindowMs = 3;

signals:
    void connected();
    void disconnected();
    void errorOccurred(const QString &errorString);
    void dataReceived(const QByteArray &data);
    void logFileStats(uint32_t logDurationSecs);
    void playbackStarted();
    void playbackPaused();
    void playbackAtEnd();
    void playbackPercentCompleteChanged(double percentComplete);
    void currentLogTimeSecs(uint32_t secs);
    // While playing, connecting is suspended and the telemetry log records nothing; the link
    // applies this on the main thread.
    void replaySuspensionChanged(bool suspended);

public slots:
    void setup();
    void connectToLog();
    void disconnectFromLog();
    void play();
    void pause();
    void setPlaybackSpeed(double playbackSpeed);
    void movePlayhead(double percentComplete);

private slots:
    void _readNextLogEntry();

private:
    bool _loadLogFile();
    uint64_t _findLastTimestamp();
    void _resetPlaybackToBeginning();
    uint64_t _seekToNextMavlinkMessage();
    uint64_t _readTimestamp();
    void _endOfPlayback();
    void _stopPlayback();
    // The scanning parser back to idle (after a seek or a scan).
    void _resetScan();
    bool _seek(qint64 position);
    qint64 _now() const;

    // Buffered byte reading: the scan goes through the whole file byte by byte.
    bool _nextByte(uint8_t &byte);
    qint64 _position() const { return _bufferStart + _bufferIndex; }
    bool _atEnd();

    const LogReplayConfiguration *_config = nullptr;
    OBKTimer *_playbackTimer = nullptr;
    std::atomic<bool> _connected{false};
    std::atomic<bool> _vehicleActive{false};
    bool _playing = false;
    // The scanning parser is the worker's own: a channel's is shared with a link (or another
    // replay) reading on another thread.
    mavlink_message_t _scanBuffer{};
    mavlink_status_t _scanStatus{};
    uint64_t _currentTime = 0;
    uint64_t _logStartTime = 0;
    uint64_t _logEndTime = 0;
    uint64_t _logDuration = 0;
    double _playbackSpeed = 1.0;
    qint64 _playbackStartWallTime = 0;
    uint64_t _playbackStartLogTime = 0;
    QFile _logFile;
    qint64 _logFileSize = 0;

    QByteArray _buffer;
    qint64 _bufferStart = 0;
    qsizetype _bufferIndex = 0;
};
