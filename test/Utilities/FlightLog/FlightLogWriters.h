#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>

// Small logs made byte by byte, for the cases no real log shows.
class DataFlashWriter
{
public:
    // Describes FMT itself first, as the autopilot does.
    DataFlashWriter();

    void format(uint8_t type, uint8_t length, const QByteArray &name, const QByteArray &format, const QByteArray &columns);
    // A message of a described id; payload laid out by the caller.
    void message(uint8_t type, const QByteArray &payload);
    void raw(const QByteArray &bytes) { _bytes += bytes; }
    QByteArray bytes() const { return _bytes; }

    template <typename T>
    static QByteArray le(T value)
    {
        return QByteArray(reinterpret_cast<const char *>(&value), sizeof(T));
    }
    static QByteArray text(const QByteArray &value, int width);

private:
    QByteArray _bytes;
};

class ULogWriter
{
public:
    // The file header, and the flag bits when flags are given.
    explicit ULogWriter(bool withFlagBits = true, uint8_t incompatFlags = 0);

    void format(const QByteArray &definition) { message('F', definition); }
    void parameter(const QByteArray &typeAndName, const QByteArray &value) { message('P', key(typeAndName) + value); }
    void parameterDefault(uint8_t types, const QByteArray &typeAndName, const QByteArray &value);
    void subscribe(uint8_t multiId, uint16_t msgId, const QByteArray &name);
    void data(uint16_t msgId, const QByteArray &payload);
    void logging(char level, uint64_t timestampUs, const QByteArray &text);
    void dropout(uint16_t durationMs);
    void message(char type, const QByteArray &payload);
    void raw(const QByteArray &bytes) { _bytes += bytes; }
    QByteArray bytes() const { return _bytes; }

    template <typename T>
    static QByteArray le(T value)
    {
        return QByteArray(reinterpret_cast<const char *>(&value), sizeof(T));
    }

private:
    static QByteArray key(const QByteArray &typeAndName);

    QByteArray _bytes;
};
