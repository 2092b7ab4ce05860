/*
 * Plays a telemetry log in the rhythm of its time stamps. The log is a run of records, each an
 * 8-byte stamp in microseconds followed by a MAVLink frame. connectToLog opens and measures the
 * file, and play starts a single-shot timer whose handler delivers frames and sets it again for
 * the next one due. Reading goes through _seek and _nextByte, which share a buffer, so the file's
 * own position runs ahead of the byte in use. Between steps _currentTime is the stamp of the frame
 * to be read next.
 */
#include "LogReplayWorker.h"

#include "Comms/LogReplayConfiguration.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QtEndian>

#include <algorithm>

OBK_LOGGING_CATEGORY(LogReplayLinkLog, "Comms.LogReplayLink")

namespace {
// Also the offset of the first frame, since a log begins with a stamp.
constexpr int replayStampLength = 8;
constexpr qsizetype replayReadChunk = 1 << 16;
} // namespace

LogReplayWorker::LogReplayWorker(const LogReplayConfiguration *config)
    : _config(config)
{
}

LogReplayWorker::~LogReplayWorker()
{
    disconnectFromLog();
}

qint64 LogReplayWorker::_now() const
{
    // The playback timer runs on this thread, where timers keep the system's time.
    return OBKClock::system()->msecs();
}

void LogReplayWorker::setup()
{
    // The timer has to be created on the worker's thread, and the constructor runs on the link's.
    // Repeated calls do nothing, so play can call this as well.
    if (!_playbackTimer) {
        _playbackTimer = new OBKTimer(this);
        _playbackTimer->setSingleShot(true);
        (void)connect(_playbackTimer, &OBKTimer::timeout, this, &LogReplayWorker::_readNextLogEntry);
    }
}

void LogReplayWorker::_resetScan()
{
    _scanStatus.parse_state = MAVLINK_PARSE_STATE_IDLE;
}

bool LogReplayWorker::_seek(qint64 position)
{
    // A scan that ended inside a cut frame must not swallow the bytes read next.
    _resetScan();
    // With the buffer emptied, the next read fetches from the new position instead of using up old
    // bytes.
    _buffer.clear();
    _bufferIndex = 0;
    _bufferStart = position;
    return _logFile.seek(position);
}

bool LogReplayWorker::_nextByte(uint8_t &byte)
{
    if (_bufferIndex >= _buffer.size()) {
        // Moves on by the chunk just used up: after a seek to 8, a full chunk of 65536 bytes puts
        // the next one at 65544. Right after a seek the buffer is empty and nothing is added.
        _bufferStart += _buffer.size();
        _buffer = _logFile.read(replayReadChunk);
        _bufferIndex = 0;
        if (_buffer.isEmpty()) {
            return false;
        }
    }
    byte = uint8_t(_buffer.at(_bufferIndex++));
    return true;
}

bool LogReplayWorker::_atEnd()
{
    return _position() >= _logFileSize;
}

uint64_t LogReplayWorker::_readTimestamp()
{
    uchar bytes[replayStampLength];
    for (uchar &byte : bytes) {
        uint8_t value = 0;
        // Fewer than 8 bytes are left, and 0 stands for no stamp. This is normal after the last
        // frame, where _readNextLogEntry notices the end before using the value.
        if (!_nextByte(value)) {
            return 0;
        }
        byte = value;
    }
    // Logs of this program are big-endian; a value from the future means the other order.
    const uint64_t bigEndian = qFromBigEndian<quint64>(bytes);
    const uint64_t nowUs = uint64_t(QDateTime::currentMSecsSinceEpoch()) * 1000;
    // A stamp of 1000000 stored little-endian as 40 42 0F and five zero bytes reads as about
    // 4.6e18 big-endian, far beyond the present time near 1e15, so the bytes are taken the other
    // way round.
    return bigEndian > nowUs ? qFromLittleEndian<quint64>(bytes) : bigEndian;
}

void LogReplayWorker::connectToLog()
{
    if (_connected) {
        qCWarning(LogReplayLinkLog) << "Already connected";
        return;
    }
    bool opened = false;
    if (_vehicleActive) {
        emit errorOccurred(tr("You must close all connections prior to replaying a log."));
    } else if (_logFile.isOpen()) {
        _logFile.close();
        emit errorOccurred(tr("Attempt to load new log while log being played"));
    } else {
        _logFile.setFileName(_config->filename());
        if (!_logFile.open(QIODevice::ReadOnly)) {
            emit errorOccurred(tr("Unable to open log file: '%1', error: %2").arg(_config->filename(), _logFile.errorString()));
        } else {
            opened = _loadLogFile();
        }
    }
    if (opened) {
        _connected = true;
        // Sent ahead of play, so the link is reported up before the first frame, which comes later
        // from the timer.
        emit connected();
        play();
        return;
    }
    // A link that never connected still reports that it is down, so that its owner drops it
    // and gives its channel back.
    disconnectFromLog();
    // disconnectFromLog returned early because _connected is still false, so the signal has to be
    // sent here.
    emit disconnected();
}

bool LogReplayWorker::_loadLogFile()
{
    _logFileSize = QFileInfo(_logFile.fileName()).size();
    (void)_seek(0);
    const uint64_t first = _readTimestamp();
    const uint64_t last = _findLastTimestamp();
    // Two different times are needed. A log with a single frame has first equal to last, and one
    // without a complete frame gives 0 for last; both are refused. A loaded log therefore has a
    // duration above 0.
    if (first < last) {
        _logStartTime = first;
        _logEndTime = last;
        _logDuration = last - first;
        _currentTime = first;
        // Playback starts at the first frame: the time stamp before it is read already.
        if (!_seek(replayStampLength)) {
            qCWarning(LogReplayLinkLog) << "failed to reset log file:" << _logFile.error() << _logFile.errorString();
        }
        emit logFileStats(uint32_t(_logDuration / 1000000));
        return true;
    }
    _logFile.close();
    emit errorOccurred(tr("The log file '%1' is corrupt or empty.").arg(_logFile.fileName()));
    return false;
}

uint64_t LogReplayWorker::_findLastTimestamp()
{
    if (!_seek(0)) {
        qCWarning(LogReplayLinkLog) << "failed to reset log file:" << _logFile.error() << _logFile.errorString();
    }
    _resetScan();
    uint64_t lastComplete = 0;
    bool anyComplete = false;
    mavlink_message_t message;
    mavlink_status_t status;
    // Frames differ in length, so the last stamp is found by walking the records from the start;
    // the time this takes grows with the file.
    while (_logFileSize - _position() >= replayStampLength) {
        const uint64_t timestamp = _readTimestamp();
        bool complete = false;
        uint8_t byte = 0;
        while (!complete && _nextByte(byte)) {
            // The parser keeps its state between bytes in this worker's own buffer and status,
            // apart from the channels of live links.
            complete = mavlink_parse_char_buffer(&_scanBuffer, &_scanStatus, byte, &message, &status) == MAVLINK_FRAMING_OK;
        }
        if (!complete) {
            qCWarning(LogReplayLinkLog) << (anyComplete ? "Ignoring trailing bytes at end of log file which do not form "
                                                          "a complete MAVLink message"
                                                        : "No complete MAVLink message found in log file");
            break;
        }
        anyComplete = true;
        // Taken over only after the frame proved complete, so the stamp of a cut-off last record
        // does not stretch the duration.
        lastComplete = timestamp;
    }
    return lastComplete;
}

void LogReplayWorker::disconnectFromLog()
{
    if (!_connected) {
        qCDebug(LogReplayLinkLog) << "Already disconnected";
        return;
    }
    qCDebug(LogReplayLinkLog) << "Disconnecting from log";
    // Stops the timer before the file closes, so no read is attempted on a closed log.
    _stopPlayback();
    _logFile.close();
    _connected = false;
    emit disconnected();
}

void LogReplayWorker::_stopPlayback()
{
    // The suspension signal follows changes of _playing, here and in play, so each start is
    // matched by one end.
    if (_playing) {
        _playing = false;
        emit replaySuspensionChanged(false);
    }
    if (_playbackTimer) {
        _playbackTimer->stop();
    }
}

void LogReplayWorker::play()
{
    if (!_logFile.isOpen()) {
        return;
    }
    if (!_playing) {
        _playing = true;
        emit replaySuspensionChanged(true);
    }
    // Playing again after the end starts over from the first frame.
    if (_atEnd()) {
        _resetPlaybackToBeginning();
    }
    // This pair says that log time _currentTime falls on this moment. Waits are computed from it
    // and not from the previous frame, so small delays do not add up.
    _playbackStartWallTime = _now();
    _playbackStartLogTime = _currentTime;
    setup();
    _playbackTimer->start(1);
    emit playbackStarted();
}

void LogReplayWorker::pause()
{
    _stopPlayback();
    emit playbackPaused();
}

void LogReplayWorker::setPlaybackSpeed(double playbackSpeed)
{
    _playbackSpeed = playbackSpeed;
    // Without a new pair the speed would also apply to what has been played. After 60 s at speed
    // 1, a switch to 2 would make the log up to 120 s due at once.
    _playbackStartWallTime = _now();
    _playbackStartLogTime = _currentTime;
    // The pending wait was computed at the old speed. While paused nothing is started.
    if (_playing && _playbackTimer) {
        _playbackTimer->start(1);
    }
}

void LogReplayWorker::_resetPlaybackToBeginning()
{
    // Position and _currentTime go back together: the reader stands behind the first stamp, and
    // _currentTime holds that stamp.
    if (_logFile.isOpen() && !_seek(replayStampLength)) {
        qCWarning(LogReplayLinkLog) << "failed to reset log file:" << _logFile.error() << _logFile.errorString();
    }
    _playbackStartWallTime = 0;
    _playbackStartLogTime = 0;
    _currentTime = _logStartTime;
}

void LogReplayWorker::_readNextLogEntry()
{
    mavlink_message_t message;
    mavlink_status_t status;
    // Frames due in less than burstWindowMs are delivered in this loop with no timer in between;
    // the handler returns only to wait or at the end.
    while (true) {
        QByteArray frame;
        uint64_t nextTimestamp = 0;
        bool complete = false;
        uint8_t byte = 0;
        while (!complete && _nextByte(byte)) {
            const uint8_t result = mavlink_parse_char_buffer(&_scanBuffer, &_scanStatus, byte, &message, &status);
            // Clearing at a start byte drops stray bytes collected before it, and the start byte
            // itself is then added as the first of the frame.
            if (_scanStatus.parse_state == MAVLINK_PARSE_STATE_GOT_STX) {
                frame.clear();
            }
            frame.append(char(byte));
            if (result == MAVLINK_FRAMING_OK) {
                // The next record's stamp follows directly. Reading it here keeps its 8 bytes away
                // from the frame parser.
                nextTimestamp = _readTimestamp();
                complete = true;
            }
        }
        // Trailing bytes that form no frame are not delivered.
        if (complete) {
            emit dataReceived(frame);
        }
        // _currentTime still belongs to the frame just delivered, so the last frame reports 100.
        const float percent = _logDuration ? float(_currentTime - _logStartTime) / float(_logDuration) * 100.0f : 0.0f;
        emit playbackPercentCompleteChanged(double(percent));
        if (_atEnd()) {
            _endOfPlayback();
            return;
        }
        _currentTime = nextTimestamp;
        // Stamps that go backwards are due at once.
        const qint64 logMsecs =
            _currentTime > _playbackStartLogTime ? qint64((_currentTime - _playbackStartLogTime) / 1000) : 0;
        // At speed 2, with a frame 3000 ms after the log anchor, a wall anchor of 10000 and a
        // clock at 11200, the wait is 1500 + 10000 - 11200 = 300 ms. A late frame gives a negative
        // wait and goes out at once.
        const qint64 wait = qint64(double(logMsecs) / _playbackSpeed) + _playbackStartWallTime - _now();
        if (wait >= burstWindowMs) {
            emit currentLogTimeSecs(uint32_t((_currentTime - _logStartTime) / 1000000));
            _playbackTimer->start(int(wait));
            return;
        }
    }
}

void LogReplayWorker::_endOfPlayback()
{
    // The log stays open and connected, so play can start it again.
    _stopPlayback();
    emit playbackPaused();
    emit playbackAtEnd();
}

void LogReplayWorker::movePlayhead(double percentComplete)
{
    // Moving the playhead leaves the replay paused; it goes on only with a new play.
    if (_playbackTimer && _playbackTimer->isActive()) {
        pause();
    }
    if (!_logFile.isOpen()) {
        return;
    }
    const double fraction = std::clamp(percentComplete, 0.0, 100.0) / 100.0;
    // The first guess takes the share of time as a share of bytes. It usually lands inside a
    // record, so the next whole frame is searched from there.
    if (!_seek(qint64(double(_logFileSize) * fraction))) {
        emit errorOccurred(tr("Unable to seek to new position"));
        return;
    }
    _currentTime = _seekToNextMavlinkMessage();
    // Bytes are not spread evenly over time: a second step moves by the time still missing,
    // at the log's average bytes per microsecond.
    const double target = double(_logStartTime) + double(_logDuration) * fraction;
    // For 1000000 bytes over 100 s the rate is 0.01 bytes per microsecond. If 50 % was asked and
    // the first guess landed at 40 s, the missing 10000000 us move the position 100000 bytes
    // forward. A time of 0 means no frame was found, and no correction is tried.
    if (_currentTime != 0 && _logDuration > 0) {
        const double bytesPerUs = double(_logFileSize) / double(_logDuration);
        const qint64 offset = qint64((target - double(_currentTime)) * bytesPerUs);
        if (offset != 0) {
            const qint64 position = std::clamp<qint64>(_position() + offset, 0, _logFileSize);
            if (!_seek(position)) {
                emit errorOccurred(tr("Unable to seek to new position"));
                return;
            }
            _currentTime = _seekToNextMavlinkMessage();
        }
    }
    // The times are unsigned, so a stamp before the start, or 0, must not be subtracted; it counts
    // as the start.
    const uint64_t sinceStart = _currentTime > _logStartTime ? _currentTime - _logStartTime : 0;
    emit currentLogTimeSecs(uint32_t(sinceStart / 1000000));
    emit playbackPercentCompleteChanged(_logDuration ? double(sinceStart) / double(_logDuration) * 100.0 : 0.0);
}

uint64_t LogReplayWorker::_seekToNextMavlinkMessage()
{
    _resetScan();
    mavlink_message_t message;
    mavlink_status_t status;
    qint64 startMarker = -1;
    uint8_t byte = 0;
    while (true) {
        // Taken before the byte is read, so the marker holds the offset of the start byte itself.
        const qint64 position = _position();
        if (!_nextByte(byte)) {
            return 0;
        }
        const uint8_t result = mavlink_parse_char_buffer(&_scanBuffer, &_scanStatus, byte, &message, &status);
        if (_scanStatus.parse_state == MAVLINK_PARSE_STATE_GOT_STX) {
            startMarker = position;
        }
        // A frame that starts before offset 8 has no room for a stamp in front of it, so the
        // search goes on.
        if (result == MAVLINK_FRAMING_OK && startMarker >= replayStampLength) {
            break;
        }
    }
    // For a frame at offset 5000 this goes to 4992; reading the stamp then leaves the reader at
    // 5000, ready to deliver that frame.
    if (!_seek(startMarker - replayStampLength)) {
        qCWarning(LogReplayLinkLog) << "Failed to seek next message:" << _logFile.error() << _logFile.errorString();
        return 0;
    }
    const uint64_t timestamp = _readTimestamp();
    _resetScan();
    return timestamp;
}
