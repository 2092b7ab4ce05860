/*
 * Frames leave in the order they came, through one queue made of two parts: the fixed ring and,
 * behind it, the overflow list. The mutex guards both parts together, so push and pop may run on
 * different threads.
 */
#include "SentFrameRing.h"

#include <cstring>

void SentFrameRing::push(const char *data, qsizetype length)
{
    const std::lock_guard<std::mutex> locker(_mutex);
    // A non-empty list keeps taking new frames even after pop has freed slots; in the ring they
    // would overtake the older frames still waiting in the list.
    if (length > frameCapacity || _size == frameCount || !_overflow.isEmpty()) {
        _overflow.append(QByteArray(data, length));
        return;
    }
    // The slot wraps round the end: with _first at 250 and _size at 10 it is 260 % 256 = 4.
    Frame &frame = _frames[size_t((_first + _size) % frameCount)];
    std::memcpy(frame.bytes.data(), data, size_t(length));
    frame.length = length;
    ++_size;
}

QByteArray SentFrameRing::pop()
{
    const std::lock_guard<std::mutex> locker(_mutex);
    if (_size == 0) {
        return _overflow.isEmpty() ? QByteArray() : _overflow.takeFirst();
    }
    const Frame &frame = _frames[size_t(_first)];
    QByteArray copy(frame.bytes.data(), frame.length);
    _first = (_first + 1) % frameCount;
    --_size;
    return copy;
}

bool SentFrameRing::hasFrames()
{
    const std::lock_guard<std::mutex> locker(_mutex);
    return _size > 0 || !_overflow.isEmpty();
}
