#pragma once

#include <QtCore/QByteArrayView>

#include <cstdint>
#include <vector>

// Collects one NMEA 0183 sentence at a time from a receiver's byte stream and reads its fields.
// The checksum must be written in upper-case hexadecimal.
class NmeaSentence
{
public:
    // capacity: a sentence reaching this many bytes is dropped.
    explicit NmeaSentence(int capacity);

    // True when the byte completed a sentence whose checksum matches.
    bool addByte(uint8_t byte);
    void reset();

    // The sentence from "$" to the checksum's last character.
    QByteArrayView text() const { return QByteArrayView(_buffer.data(), _length); }
    bool startsWith(const char *prefix) const { return text().startsWith(prefix); }
    bool contains(const char *part) const { return text().contains(part); }
    // True when characters 4-6 (after "$" and the talker) are `kind`, such as "GGA".
    bool isKind(const char *kind) const;
    int commas() const;

    // Field `index` (0 is the sentence name), without the checksum.
    QByteArrayView field(int index) const;
    // The field as a number; an empty or unreadable field reads as `fallback`, with *ok false.
    double number(int index, double fallback = 0, bool *ok = nullptr) const;
    // The field as a whole number, bounded to ±1e9 so that no text overflows it; empty reads 0.
    int integer(int index) const;
    char letter(int index) const;

    // ddmm.mmmm or dddmm.mmmm with its hemisphere letter ('S' and 'W' negate) in degrees.
    static double degrees(double value, char hemisphere);

private:
    enum class State { idle, collecting, checksum1, checksum2 };

    std::vector<char> _buffer;
    int _length = 0;
    State _state = State::idle;
};
