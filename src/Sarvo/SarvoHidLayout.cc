/*
 * Turns a HID report descriptor into a list of bit fields and uses that list to read reports.
 * parseHidReportDescriptor walks the descriptor item by item: global items hold until changed,
 * local items until the next main item, and recognised inputs inside a controller collection get a
 * slot in axes or buttons. decodeHidReport writes the bits of each report into those slots, so
 * fields and slots must come from the same parse. Slots keep their last value between reports,
 * which lets a device spread its inputs over several report ids.
 */
#include "SarvoHidLayout.h"

#include <algorithm>

namespace {

constexpr int kMaxUsages = 512;
constexpr int kMaxDepth = 32;

// The values that a push item saves and a pop item restores together. Usages are kept apart
// because each main item clears them.
struct GlobalState
{
    quint32 usagePage = 0;
    qint64 logicalMin = 0;
    qint64 logicalMax = 0;
    quint32 reportSize = 0;
    quint32 reportCount = 0;
    quint32 reportId = 0;
};

// The narrowing cast carries the sign: 0x81 read as one byte is -127, read as two bytes 129.
qint64 signExtend(quint32 value, int bytes)
{
    switch (bytes) {
    case 1: return qint8(value);
    case 2: return qint16(value);
    case 4: return qint32(value);
    default: return 0;
    }
}

// A usage holds its page in the upper 16 bits and its id in the lower: 0x00010030 is the X axis.
// Page 2 holds simulation controls such as rudder and throttle.
bool isAxis(quint32 usage)
{
    const quint32 page = usage >> 16;
    const quint32 id = usage & 0xFFFF;
    return (page == 0x01 && id >= 0x30 && id <= 0x38)
           || (page == 0x02 && (id == 0xB0 || id == 0xB8 || id == 0xBA || id == 0xBB || id == 0xC4 || id == 0xC5 || id == 0xC8));
}

// Page 9 is the button page; 0x90 to 0x93 on page 1 are D-pad directions sent as separate bits.
bool isButton(quint32 usage)
{
    const quint32 page = usage >> 16;
    const quint32 id = usage & 0xFFFF;
    return page == 0x09 || (page == 0x01 && id >= 0x90 && id <= 0x93);
}

bool isHat(quint32 usage)
{
    return usage == 0x00010039;
}

} // namespace

// target is emptied first and filled only once the whole descriptor has passed, so a false result
// leaves an empty layout and not half of one.
bool parseHidReportDescriptor(SarvoHidLayout &target, const QByteArray &descriptor)
{
    target = SarvoHidLayout();
    SarvoHidLayout layout;
    GlobalState global;
    QList<GlobalState> pushed;
    QList<quint32> usages;
    quint32 usageMin = 0;
    quint32 usageMax = 0;
    bool rangeGiven = false;
    QList<bool> collections;
    bool insideController = false;

    const auto *bytes = reinterpret_cast<const quint8 *>(descriptor.constData());
    const qsizetype length = descriptor.size();
    qsizetype pos = 0;
    while (pos < length) {
        const quint8 prefix = bytes[pos++];
        // 0xFE starts a long item, which the size bits below do not describe.
        if (prefix == 0xFE) {
            return false;
        }
        // Size code 3 means four bytes. Prefix 0x75 splits into size 1, type 1 (global) and tag 7,
        // so 0x75 0x08 sets reportSize to 8.
        const int size = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
        if (length - pos < size) {
            return false;
        }
        quint32 data = 0;
        for (int i = 0; i < size; ++i) {
            data |= quint32(bytes[pos + i]) << (8 * i);
        }
        pos += size;
        const int type = (prefix >> 2) & 0x03;
        const int tag = (prefix >> 4) & 0x0F;

        if (type == 1) {
            switch (tag) {
            case 0: global.usagePage = data; break;
            case 1: global.logicalMin = size ? signExtend(data, size) : 0; break;
            // The minimum read before decides the sign: a byte 0xFF is 255 after a minimum of 0,
            // but -1 after a negative one.
            case 2: global.logicalMax = (global.logicalMin < 0 && size) ? signExtend(data, size) : qint64(data); break;
            case 7:
                if (data > quint32(SarvoHidLayout::kMaxReportBits)) {
                    return false;
                }
                global.reportSize = data;
                break;
            case 8:
                // HID reserves id 0, and a report carries its id in a single byte.
                if (data == 0 || data > 255) {
                    return false;
                }
                global.reportId = data;
                layout.usesReportIds = true;
                break;
            case 9:
                if (data > quint32(SarvoHidLayout::kMaxReportBits)) {
                    return false;
                }
                global.reportCount = data;
                break;
            case 10:
                if (pushed.size() >= kMaxDepth) {
                    return false;
                }
                pushed.append(global);
                break;
            case 11:
                if (pushed.isEmpty()) {
                    return false;
                }
                global = pushed.takeLast();
                break;
            default:
                break;
            }
        } else if (type == 2) {
            // A four-byte usage brings its own page; a shorter one takes the current page, so data
            // 1 on page 9 gives 0x00090001.
            const quint32 value = size < 4 ? ((global.usagePage << 16) | data) : data;
            switch (tag) {
            case 0:
                if (usages.size() >= kMaxUsages) {
                    return false;
                }
                usages.append(value);
                break;
            case 1:
                usageMin = value;
                rangeGiven = true;
                break;
            case 2: usageMax = value; break;
            // Tag 10 is a delimiter, which groups alternative usages for one control; such
            // descriptors are refused.
            case 10: return false;
            default: break;
            }
        } else if (type == 0) {
            if (tag == 10) {
                if (collections.size() >= kMaxDepth) {
                    return false;
                }
                // The stack keeps the outer flag for the end item to restore. Only application
                // collections (data 1) set it anew; nested physical or logical ones inherit it.
                collections.append(insideController);
                if (data == 1) {
                    const quint32 first = usages.isEmpty() ? 0 : usages.first();
                    insideController = (first >> 16) == 0x01
                                       && ((first & 0xFFFF) == 0x04 || (first & 0xFFFF) == 0x05 || (first & 0xFFFF) == 0x08);
                }
            } else if (tag == 12) {
                if (collections.isEmpty()) {
                    return false;
                }
                insideController = collections.takeLast();
            } else if (tag == 8) {
                if (global.reportSize < 1 || global.reportCount < 1) {
                    return false;
                }
                // Multiplied in 64 bits, and compared below by subtraction, so the sum is formed
                // only after it is known to fit.
                const qint64 bits = qint64(global.reportSize) * global.reportCount;
                int &declared = layout.reportBits[global.reportId];
                if (bits > SarvoHidLayout::kMaxReportBits - declared) {
                    return false;
                }
                // The order of the tests matters: the unsigned subtraction would wrap if usageMax
                // were the smaller.
                if (rangeGiven && (usageMax < usageMin || usageMax - usageMin >= quint32(kMaxUsages))) {
                    return false;
                }
                // Only data, variable, absolute inputs become fields. Padding, arrays and relative
                // values get none, yet their bits still count in declared.
                if (insideController && (data & 0x07) == 0x02) {
                    if (global.reportSize > 32 || global.logicalMax <= global.logicalMin) {
                        return false;
                    }
                    for (quint32 j = 0; j < global.reportCount; ++j) {
                        quint32 usage = 0;
                        if (rangeGiven) {
                            // Surplus fields repeat the last usage: usages 1 to 4 with a count of
                            // 6 give 1, 2, 3, 4, 4, 4.
                            usage = usageMin + std::min(j, usageMax - usageMin);
                        } else if (!usages.isEmpty()) {
                            usage = usages.at(std::min<qsizetype>(j, usages.size() - 1));
                        }
                        SarvoHidField field;
                        if (isAxis(usage)) {
                            field.kind = SarvoHidField::Axis;
                            field.index = int(layout.axes.size());
                            layout.axes.append(0.0f);
                        } else if (isButton(usage)) {
                            field.kind = SarvoHidField::Button;
                            field.index = int(layout.buttons.size());
                            layout.buttons.append(false);
                        } else if (isHat(usage)) {
                            field.kind = SarvoHidField::Hat;
                            field.index = int(layout.buttons.size());
                            // A hat takes four button slots in a row, for up, right, down and
                            // left; index is the first.
                            layout.buttons.append(QList<bool>(4, false));
                        } else {
                            continue;
                        }
                        if (layout.axes.size() + layout.buttons.size() > SarvoHidLayout::kMaxInputs) {
                            return false;
                        }
                        field.reportId = int(global.reportId);
                        // Computed from j, so skipped usages do not shift later fields: after 16
                        // declared bits, the third 8-bit field starts at bit 32.
                        field.bitOffset = declared + int(j * global.reportSize);
                        field.bitSize = int(global.reportSize);
                        field.logicalMin = global.logicalMin;
                        field.logicalMax = global.logicalMax;
                        layout.fields.append(field);
                    }
                }
                // declared refers into reportBits, so this sets where the next input of the same
                // report id begins.
                declared += int(bits);
            }
            // Local items serve one main item, and outputs, features and collections use them up
            // too.
            usages.clear();
            usageMin = 0;
            usageMax = 0;
            rangeGiven = false;
        }
    }
    // Collections and pushes must be balanced. Once ids are in use, inputs declared before the
    // first id would belong to no report that can be recognised.
    if (!collections.isEmpty() || !pushed.isEmpty() || layout.fields.isEmpty()
        || (layout.usesReportIds && layout.reportBits[0] > 0)) {
        return false;
    }
    target = layout;
    return true;
}

// True if the report held at least one field of the layout; on false, axes and buttons are
// unchanged.
bool decodeHidReport(SarvoHidLayout &layout, const QByteArray &received)
{
    int reportId = 0;
    QByteArray report = received;
    if (layout.usesReportIds) {
        if (received.isEmpty()) {
            return false;
        }
        reportId = quint8(received.at(0));
        // Bit offsets count from after the id byte, so it is cut off here.
        report = received.mid(1);
    }
    const int declared = layout.reportBits[reportId];
    // Rounded up to whole bytes: 12 bits need 2. Fields lie within the declared bits, so this
    // check also keeps the reads below inside the report; extra bytes are ignored.
    if (declared <= 0 || report.size() < (declared + 7) / 8) {
        return false;
    }
    const auto *bytes = reinterpret_cast<const quint8 *>(report.constData());
    bool any = false;
    for (const SarvoHidField &field : std::as_const(layout.fields)) {
        if (field.reportId != reportId) {
            continue;
        }
        any = true;
        quint64 raw = 0;
        // Bits run from the lowest upward and may cross bytes: offset 4 with size 8 takes the high
        // half of byte 0, then the low half of byte 1.
        for (int k = 0; k < field.bitSize; ++k) {
            const int bit = field.bitOffset + k;
            if ((bytes[bit / 8] >> (bit % 8)) & 1) {
                raw |= quint64(1) << k;
            }
        }
        qint64 value = qint64(raw);
        // Fills the upper bits of a negative value: 8 bits of 0xFF become -1, but stay 255 if
        // logicalMin is not negative. Shifting by 64 would be undefined, hence the size test.
        if (field.logicalMin < 0 && field.bitSize < 64 && (raw >> (field.bitSize - 1)) & 1) {
            value = qint64(raw | (~quint64(0) << field.bitSize));
        }
        switch (field.kind) {
        case SarvoHidField::Axis: {
            const qint64 clamped = std::clamp(value, field.logicalMin, field.logicalMax);
            // Maps the logical range onto -32768 to 32767: for 0 to 255, 0 gives -32768, 128 gives
            // 128 and 255 gives 32767. The parser has ensured logicalMax > logicalMin, so the
            // divisor is not zero.
            layout.axes[field.index] = float(double(clamped - field.logicalMin) / double(field.logicalMax - field.logicalMin)
                                                 * 65535.0 - 32768.0);
            break;
        }
        case SarvoHidField::Button:
            layout.buttons[field.index] = value != 0;
            break;
        case SarvoHidField::Hat: {
            // p counts eighths of a turn clockwise from up, so 1 sets both up and right. A value
            // outside 0 to 7 releases all four.
            const qint64 p = value - field.logicalMin;
            layout.buttons[field.index] = p == 0 || p == 1 || p == 7;
            layout.buttons[field.index + 1] = p == 1 || p == 2 || p == 3;
            layout.buttons[field.index + 2] = p == 3 || p == 4 || p == 5;
            layout.buttons[field.index + 3] = p == 5 || p == 6 || p == 7;
            break;
        }
        }
    }
    return any;
}
