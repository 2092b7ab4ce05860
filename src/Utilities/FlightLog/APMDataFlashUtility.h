#pragma once

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <cstdint>
#include <functional>

// The one reader of the ArduPilot DataFlash binary log format. Works in place
// on a buffer the caller maps; keeps no state between calls.
namespace APMDataFlashUtility {

struct MessageFormat
{
    uint8_t type = 0;
    uint8_t length = 0;
    QString name;
    QString format;
    QStringList columns;
};

using MessageCallback = std::function<bool(uint8_t id, const char *payload, int payloadLength, const MessageFormat &format)>;

int formatCharSize(char c);
bool parseFormatMessages(const char *data, qint64 size, QMap<uint8_t, MessageFormat> &formats);
int iterateMessages(const char *data, qint64 size, const QMap<uint8_t, MessageFormat> &formats,
                    const MessageCallback &callback, const std::function<void(float)> &progress);
// Fields that do not fit in payloadLength end the decoding: nothing is read past the message.
QMap<QString, QVariant> decodeMessage(const char *payload, int payloadLength, const MessageFormat &format);
// One field at a payload offset, as decodeMessage converts it; the caller checks the width.
QVariant decodeField(const char *field, char formatChar);
double halfToDouble(uint16_t half);

} // namespace APMDataFlashUtility
