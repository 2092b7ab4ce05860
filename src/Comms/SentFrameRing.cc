#include "SentFrameRing.h"

#include <cstring>

bool SentFrameRing::push(const char *data, qsizetype length)
{
    if (length > frameCapacity) {
        return false;
    }
    const std::lock_guard<std::mutex> locker(_mutex);
    if (_size == frameCount) {
        return false;
    }
    Frame &frame = _frames[size_t((_first + _size) % frameCount)];
    std::memcpy(frame.bytes.data(), data, size_t(length));
    frame.length = length;
    ++_size;
    return true;
}

QByteArray SentFrameRing::pop()
{
    const std::lock_guard<std::mutex> locker(_mutex);
    if (_size == 0) {
        return {};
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
    return _size > 0;
}
