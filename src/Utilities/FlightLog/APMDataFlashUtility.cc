/*
 * Reads a self-describing binary log in two passes over one buffer. parseFormatMessages gathers
 * the layout messages into a map keyed by message id; iterateMessages then walks the buffer with
 * that map and hands each known message's payload to a callback, which can pass it to
 * decodeMessage for named values. Both walks step by declared message lengths and search byte by
 * byte where no header is found.
 */
#include "APMDataFlashUtility.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QByteArray>

#include <cstring>

OBK_LOGGING_CATEGORY(APMDataFlashUtilityLog, "Utilities.APMDataFlashUtility")

namespace {

constexpr uint8_t kHeader1 = 0xA3;
constexpr uint8_t kHeader2 = 0x95;
constexpr uint8_t kFmtId = 128;
// Three header bytes, type, length, name, format and columns: 3 + 1 + 1 + 4 + 16 + 64 = 89.
constexpr int kFmtLength = 89;
// Below the header's own three bytes a length cannot describe a message and would stall a walk.
constexpr int kMinLength = 3;

template <typename T>
T readLE(const char *p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

bool isHeader(const char *p)
{
    return static_cast<uint8_t>(p[0]) == kHeader1 && static_cast<uint8_t>(p[1]) == kHeader2;
}

QString latin1UpToNul(const char *p, int maxLength)
{
    // Text that fills its field has no terminator, so the search is bounded by maxLength and the
    // whole field is then used.
    const void *nul = std::memchr(p, 0, static_cast<size_t>(maxLength));
    const int length = nul ? static_cast<int>(static_cast<const char *>(nul) - p) : maxLength;
    return QString::fromLatin1(p, length);
}

} // namespace

namespace APMDataFlashUtility {

// These widths must match what decodeField reads for the same letter, since decodeMessage advances
// by them; 0 marks an unknown letter.
int formatCharSize(char c)
{
    switch (c) {
    case 'b': case 'B': case 'M': return 1;
    case 'h': case 'H': case 'g': case 'c': case 'C': return 2;
    case 'i': case 'I': case 'f': case 'e': case 'E': case 'L': case 'n': return 4;
    case 'q': case 'Q': case 'd': return 8;
    case 'N': return 16;
    case 'Z': case 'a': return 64;
    default: return 0;
    }
}

// Rebuilds the half as a 32-bit float: the exponent bias goes from 15 to 127, hence 112, and the
// mantissa from 10 to 23 bits, hence the shift by 13. 0x3C00 has exponent 15, which becomes 127
// and gives 1.0. Exponent 31 keeps infinity and NaN; exponent 0 leaves only the sign, giving a
// signed zero.
double halfToDouble(uint16_t half)
{
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    const uint32_t mantissa = half & 0x3FFu;
    uint32_t bits = sign;
    if (exponent == 31) {
        bits |= (255u << 23) | (mantissa << 13);
    } else if (exponent != 0) {
        bits |= ((exponent + 112u) << 23) | (mantissa << 13);
    }
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return static_cast<double>(value);
}

bool parseFormatMessages(const char *data, qint64 size, QMap<uint8_t, MessageFormat> &formats)
{
    formats.clear();
    if (!data || size < 3 || !isHeader(data)) {
        return false;
    }
    qint64 pos = 0;
    while (pos + 3 <= size) {
        if (!isHeader(data + pos)) {
            ++pos;
            continue;
        }
        const uint8_t id = static_cast<uint8_t>(data[pos + 2]);
        if (id != kFmtId) {
            // Known messages are skipped whole, so payload bytes that look like a header are not
            // taken for one. Stored lengths are at least kMinLength, so this step moves forward.
            const auto known = formats.constFind(id);
            pos += known != formats.constEnd() ? known->length : 4;
            continue;
        }
        if (pos + kFmtLength > size) {
            break;
        }
        const char *fmt = data + pos;
        MessageFormat format;
        format.type = static_cast<uint8_t>(fmt[3]);
        format.length = static_cast<uint8_t>(fmt[4]);
        format.name = latin1UpToNul(fmt + 5, 4);
        format.format = latin1UpToNul(fmt + 9, 16);
        format.columns = latin1UpToNul(fmt + 25, 64).trimmed().split(QLatin1Char(','));
        if (format.length >= kMinLength) {
            formats.insert(format.type, format);
        }
        pos += kFmtLength;
    }
    return !formats.isEmpty();
}

int iterateMessages(const char *data, qint64 size, const QMap<uint8_t, MessageFormat> &formats,
                    const MessageCallback &callback, const std::function<void(float)> &progress)
{
    if (!data || size < 3 || !callback) {
        return 0;
    }
    // A flat table: the walk looks an id up once per message.
    const MessageFormat *byId[256] = {};
    // The table points into formats, so the callback must leave that map unchanged during the
    // walk. Lengths are checked here too because the map comes from the caller.
    for (auto it = formats.cbegin(); it != formats.cend(); ++it) {
        if (it->length >= kMinLength) {
            byId[it.key()] = &it.value();
        }
    }
    int count = 0;
    qint64 pos = 0;
    while (pos + 3 <= size) {
        if (!isHeader(data + pos)) {
            ++pos;
            continue;
        }
        const MessageFormat *format = byId[static_cast<uint8_t>(data[pos + 2])];
        if (!format) {
            pos += 3;
            continue;
        }
        // The declared length includes the header: a length of 20 leaves a payload of 17. A
        // message cut off by the end of the buffer ends the walk uncounted.
        const qint64 end = pos + format->length;
        if (end > size) {
            break;
        }
        // Counted before the call, so a message on which the callback returns false is included.
        ++count;
        if (!callback(format->type, data + pos + 3, format->length - 3, *format)) {
            break;
        }
        if (progress && count % 1000 == 0) {
            progress(static_cast<float>(end) / static_cast<float>(size));
        }
        pos = end;
    }
    return count;
}

QVariant decodeField(const char *p, char c)
{
    switch (c) {
    case 'b': return QVariant(static_cast<int>(readLE<int8_t>(p)));
    case 'B': case 'M': return QVariant(static_cast<int>(readLE<uint8_t>(p)));
    case 'h': return QVariant(static_cast<int>(readLE<int16_t>(p)));
    case 'H': return QVariant(static_cast<int>(readLE<uint16_t>(p)));
    case 'i': return QVariant(readLE<int32_t>(p));
    case 'I': return QVariant(static_cast<uint>(readLE<uint32_t>(p)));
    case 'q': return QVariant(static_cast<qlonglong>(readLE<int64_t>(p)));
    case 'Q': return QVariant(static_cast<qulonglong>(readLE<uint64_t>(p)));
    case 'f': return QVariant(static_cast<double>(readLE<float>(p)));
    case 'd': return QVariant(readLE<double>(p));
    case 'g': return QVariant(halfToDouble(readLE<uint16_t>(p)));
    case 'c': return QVariant(readLE<int16_t>(p) / 100.0);
    case 'C': return QVariant(readLE<uint16_t>(p) / 100.0);
    case 'e': return QVariant(readLE<int32_t>(p) / 100.0);
    case 'E': return QVariant(readLE<uint32_t>(p) / 100.0);
    case 'L': return QVariant(readLE<int32_t>(p) / 1e7);
    case 'n': return QVariant(latin1UpToNul(p, 4));
    case 'N': return QVariant(latin1UpToNul(p, 16));
    case 'Z': return QVariant(latin1UpToNul(p, 64));
    case 'a': return QVariant(QByteArray(p, 64));
    default: return QVariant();
    }
}

QMap<QString, QVariant> decodeMessage(const char *payload, int payloadLength, const MessageFormat &format)
{
    QMap<QString, QVariant> values;
    if (!payload) {
        return values;
    }
    const qsizetype fields = std::min(format.format.size(), format.columns.size());
    int offset = 0;
    for (qsizetype i = 0; i < fields; ++i) {
        const char c = format.format.at(i).toLatin1();
        const int width = formatCharSize(c);
        if (width == 0) {
            continue;
        }
        // With format hB and a 2-byte payload, h takes offsets 0 and 1, B would need a third byte,
        // and the map holds the first column alone.
        if (offset + width > payloadLength) {
            break;
        }
        values.insert(format.columns.at(i), decodeField(payload + offset, c));
        offset += width;
    }
    return values;
}

} // namespace APMDataFlashUtility
