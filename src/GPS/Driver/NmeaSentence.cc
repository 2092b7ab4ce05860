/*
 * A small state machine gathers bytes from "$" to the second checksum digit, and the field readers
 * then work on views into that same buffer. Fields are therefore read after addByte returns true
 * and before further bytes are added, since the next "$" overwrites the sentence.
 */
#include "NmeaSentence.h"

#include <algorithm>
#include <cmath>
#include <cstring>

NmeaSentence::NmeaSentence(int capacity) : _buffer(static_cast<size_t>(capacity))
{
}

void NmeaSentence::reset()
{
    _state = State::idle;
    _length = 0;
}

bool NmeaSentence::addByte(uint8_t byte)
{
    const char c = static_cast<char>(byte);
    switch (_state) {
    case State::idle:
        if (c == '$') {
            _length = 0;
            _buffer[_length++] = c;
            _state = State::collecting;
        }
        return false;
    case State::collecting:
        // A "$" in mid-sentence starts a new one, so a sentence cut short does not spoil its
        // successor.
        if (c == '$') {
            _length = 0;
        } else if (c == '*') {
            _state = State::checksum1;
        }
        _buffer[_length++] = c;
        if (_length >= static_cast<int>(_buffer.size())) {
            reset();
        }
        return false;
    case State::checksum1:
        // Both checksum digits must still fit, as the last state writes without a check of its
        // own.
        if (_length + 2 > static_cast<int>(_buffer.size())) {
            reset();
            return false;
        }
        _buffer[_length++] = c;
        _state = State::checksum2;
        return false;
    case State::checksum2:
        break;
    }
    _buffer[_length++] = c;
    _state = State::idle;
    uint8_t checksum = 0;
    // The XOR covers what lies between "$" and "*", and "*" is at _length - 3. In "$GPGGA*56" the
    // length is 9, characters 1 to 5 are combined, and the result is 0x56.
    for (int i = 1; i < _length - 3; ++i) {
        checksum ^= static_cast<uint8_t>(_buffer[i]);
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    return _buffer[_length - 2] == kHex[checksum >> 4] && _buffer[_length - 1] == kHex[checksum & 0x0F];
}

bool NmeaSentence::isKind(const char *kind) const
{
    return _length >= 6 && std::memcmp(_buffer.data() + 3, kind, 3) == 0;
}

int NmeaSentence::commas() const
{
    return static_cast<int>(text().count(','));
}

QByteArrayView NmeaSentence::field(int index) const
{
    QByteArrayView rest = text();
    if (const qsizetype star = rest.lastIndexOf('*'); star >= 0) {
        rest = rest.first(star);
    }
    for (int i = 0; i < index; ++i) {
        const qsizetype comma = rest.indexOf(',');
        if (comma < 0) {
            // A field beyond the last comma reads just like an empty one.
            return {};
        }
        rest = rest.sliced(comma + 1);
    }
    const qsizetype comma = rest.indexOf(',');
    return comma < 0 ? rest : rest.first(comma);
}

double NmeaSentence::number(int index, double fallback, bool *ok) const
{
    bool read = false;
    const double value = field(index).toDouble(&read);
    if (ok) {
        *ok = read;
    }
    return read ? value : fallback;
}

int NmeaSentence::integer(int index) const
{
    const double value = number(index);
    // Text such as "nan" parses as a number but cannot be converted to int, so it gives 0.
    return std::isfinite(value) ? static_cast<int>(std::clamp(value, -1e9, 1e9)) : 0;
}

char NmeaSentence::letter(int index) const
{
    const QByteArrayView text = field(index);
    return text.isEmpty() ? '\0' : text.front();
}

double NmeaSentence::degrees(double value, char hemisphere)
{
    // 4807.038 splits into 48 degrees and 7.038 minutes, which gives 48.1173.
    const double whole = std::trunc(value / 100.0);
    const double result = whole + (value - whole * 100.0) / 60.0;
    return (hemisphere == 'S' || hemisphere == 'W') ? -result : result;
}
