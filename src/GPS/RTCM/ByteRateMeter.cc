/*
 * Adds byte counts to a running total and to a window, and turns the window into a rate once a
 * call finds it old enough. No timer runs, so without new calls rate() keeps its last value.
 */
#include "ByteRateMeter.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"

OBK_LOGGING_CATEGORY(ByteRateMeterLog, "GPS.ByteRateMeter")

ByteRateMeter::ByteRateMeter()
    : _windowStart(OBKClock::nowMsecs())
{
}

void ByteRateMeter::addBytes(qint64 count)
{
    _totalBytes += quint64(count);
    _windowBytes += quint64(count);
    const qint64 now = OBKClock::nowMsecs();
    const qint64 elapsed = now - _windowStart;
    if (elapsed >= kWindowMsecs) {
        // Divides by the time really elapsed: 3000 bytes in 1500 ms give 2000 B/s.
        _rate = double(_windowBytes) / double(elapsed) * 1000.0;
        _windowBytes = 0;
        _windowStart = now;
        _updated = true;
        qCDebug(ByteRateMeterLog) << "window closed:" << _rate << "B/s";
    } else {
        _updated = false;
    }
}

void ByteRateMeter::reset()
{
    _totalBytes = 0;
    _windowBytes = 0;
    _rate = 0.0;
    _updated = false;
    _windowStart = OBKClock::nowMsecs();
}
