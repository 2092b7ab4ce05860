/*
 * Builds DataFlash and ULog streams in memory by appending to one buffer in call order. The typed
 * methods pack their fields and leave the framing to message(). Nothing is compared with earlier
 * calls, so a test can also write data before its subscription or records that are too short.
 */
#include "FlightLogWriters.h"

DataFlashWriter::DataFlashWriter()
{
    // 89 is the whole message: 3 bytes of framing, then 1 + 1 + 4 + 16 + 64 of payload.
    format(128, 89, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
}

QByteArray DataFlashWriter::text(const QByteArray &value, int width)
{
    // A value as long as the width gets no closing zero; "FMT" in 4 bytes gets one.
    QByteArray padded = value.left(width);
    padded.append(QByteArray(width - padded.size(), '\0'));
    return padded;
}

void DataFlashWriter::format(uint8_t type, uint8_t length, const QByteArray &name, const QByteArray &format,
                             const QByteArray &columns)
{
    QByteArray payload;
    payload += static_cast<char>(type);
    payload += static_cast<char>(length);
    payload += text(name, 4) + text(format, 16) + text(columns, 64);
    message(128, payload);
}

void DataFlashWriter::message(uint8_t type, const QByteArray &payload)
{
    _bytes += "\xA3\x95";
    _bytes += static_cast<char>(type);
    _bytes += payload;
}

ULogWriter::ULogWriter(bool withFlagBits, uint8_t incompatFlags)
{
    _bytes = QByteArray("ULog\x01\x12\x35", 7);
    _bytes += '\x01';
    _bytes += le<uint64_t>(0);
    if (withFlagBits) {
        QByteArray flags(40, '\0');
        flags[8] = static_cast<char>(incompatFlags);
        message('B', flags);
    }
}

QByteArray ULogWriter::key(const QByteArray &typeAndName)
{
    // The single length byte counts type, space and name, 14 for "int32_t SYS_ID", and so allows
    // at most 255.
    return QByteArray(1, static_cast<char>(typeAndName.size())) + typeAndName;
}

void ULogWriter::parameterDefault(uint8_t types, const QByteArray &typeAndName, const QByteArray &value)
{
    message('Q', QByteArray(1, static_cast<char>(types)) + key(typeAndName) + value);
}

void ULogWriter::subscribe(uint8_t multiId, uint16_t msgId, const QByteArray &name)
{
    message('A', QByteArray(1, static_cast<char>(multiId)) + le(msgId) + name);
}

void ULogWriter::data(uint16_t msgId, const QByteArray &payload)
{
    message('D', le(msgId) + payload);
}

void ULogWriter::logging(char level, uint64_t timestampUs, const QByteArray &text)
{
    message('L', QByteArray(1, level) + le(timestampUs) + text);
}

void ULogWriter::dropout(uint16_t durationMs)
{
    message('O', le(durationMs));
}

void ULogWriter::message(char type, const QByteArray &payload)
{
    // The size leaves out the type byte: a dropout has size 2.
    _bytes += le<uint16_t>(static_cast<uint16_t>(payload.size()));
    _bytes += type;
    _bytes += payload;
}
