/*
 * Turns a sequence of log packets into a ULog file. Each packet first passes the sequence check,
 * which drops repeats and late arrivals and counts losses; the first accepted one then gives up
 * the file header, and the rest is cut into messages. _pending carries an unfinished message from
 * one packet to the next, and every byte reaches the file through _writeData(), which also keeps
 * the record's size current. Call create() before feeding packets; it does not reset the sequence
 * or header state, so each log needs its own object.
 */
#include "MAVLinkLogProcessor.h"

#include "MAVLinkLogFiles.h"
#include "MAVLinkLogManager.h"

#include <QtCore/QtEndian>

namespace {
constexpr int kHeaderSize = 16;
constexpr int kMessageHeaderSize = 3;
// A ULog message's size field is 16 bits: nothing longer can be one message.
constexpr qsizetype kLongestMessage = 65535 + kMessageHeaderSize;
constexpr uint8_t kNoMessageStart = 255;
constexpr uint8_t kDropoutType = 'O';
constexpr int kDropoutMsecsPerPacket = 10;
// Caps the reported gap: 3 lost packets are written as 30 ms, while 25 or more give 250 ms.
constexpr int kMostLostCounted = 25;
constexpr int kHalfSequenceRange = 32768;
}

MAVLinkLogProcessor::~MAVLinkLogProcessor()
{
    close();
}

bool MAVLinkLogProcessor::create(const QString &path)
{
    // WriteOnly truncates, so a file already at this path loses its content.
    _fileName = path;
    _file.setFileName(path);
    if (!_file.open(QIODevice::WriteOnly)) {
        qCWarning(MAVLinkLogManagerLog) << "Failed to open file for writing:" << _file.errorString();
        return false;
    }
    return true;
}

void MAVLinkLogProcessor::close()
{
    // Makes a second call harmless, such as the destructor's after an explicit close().
    if (!_file.isOpen()) {
        return;
    }
    // An incomplete tail is left out, so the file ends on a message boundary.
    _writeCompleteMessages(&_pending);
    _pending.clear();
    _file.close();
}

// Accepts a packet only if it moves the 16-bit counter forward, and sets *lost to the number
// skipped. After 65534, sequence 1 gives 1 - 65534 + 65535 = 2, for the missing 65535 and 0. The
// first packet may carry any number and counts no loss.
bool MAVLinkLogProcessor::_checkSequence(uint16_t sequence, int *lost)
{
    *lost = 0;
    if (_lastSequence >= 0) {
        const int last = _lastSequence;
        if (sequence == last) {
            return false;
        }
        if (sequence > last) {
            // Far ahead means an old packet from before the counter wrapped.
            if (sequence - last > kHalfSequenceRange) {
                return false;
            }
            *lost = sequence - last - 1;
        } else {
            // A little behind means a late packet; far behind means the counter wrapped.
            if (last - sequence <= kHalfSequenceRange) {
                return false;
            }
            *lost = sequence - last + 65535;
        }
    }
    _lastSequence = sequence;
    return true;
}

bool MAVLinkLogProcessor::processStreamData(uint16_t sequence, uint8_t firstMessage, QByteArray data)
{
    int lost = 0;
    if (!_checkSequence(sequence, &lost)) {
        // A repeated or late packet is skipped, not treated as an error, so the stream goes on.
        return true;
    }

    if (!_headerWritten) {
        if (data.size() < kHeaderSize) {
            qCWarning(MAVLinkLogManagerLog) << "Corrupt log header. Canceling log download.";
            return false;
        }
        _writeData(data.constData(), kHeaderSize);
        data.remove(0, kHeaderSize);
        _headerWritten = true;
    }

    if (lost > 0) {
        char dropout[5];
        qToLittleEndian<uint16_t>(2, dropout);
        dropout[2] = char(kDropoutType);
        qToLittleEndian<uint16_t>(uint16_t(qMin(lost, kMostLostCounted) * kDropoutMsecsPerPacket), dropout + 3);
        _writeData(dropout, sizeof(dropout));
        // The pending tail can no longer be completed.
        _writeCompleteMessages(&_pending);
        _pending.clear();
        // The whole packet continues a message whose beginning is gone, so nothing in it can be
        // used.
        if (firstMessage == kNoMessageStart) {
            return !_error;
        }
        data.remove(0, firstMessage);
        firstMessage = 0;
    }

    if (firstMessage == kNoMessageStart && _resynchronising) {
        return !_error;
    }
    if (firstMessage == kNoMessageStart && !_pending.isEmpty()) {
        if (_pending.size() + data.size() > kLongestMessage) {
            // Whatever the vehicle sends, the message cannot be valid: drop it and wait for a
            // packet that starts one.
            if (!_overlongReported) {
                _overlongReported = true;
                qCWarning(MAVLinkLogManagerLog) << "Log stream message longer than any ULog message, dropped; waiting "
                                                   "for the next message start:"
                                                << _fileName;
            }
            _pending.clear();
            _resynchronising = true;
            return !_error;
        }
        _pending.append(data);
        return !_error;
    }
    _resynchronising = false;

    if (!_pending.isEmpty()) {
        _writeData(_pending);
        // These leading bytes finish the pending message: with 40 bytes held and an offset of 12,
        // 52 bytes are written. The minimum guards against an offset beyond the payload.
        _writeData(data.constData(), qMin<qsizetype>(firstMessage, data.size()));
        _pending.clear();
    }
    // A packet without a message start also gets here when nothing is pending. A LOGGING_DATA
    // payload is at most 249 bytes, so removing 255 empties it and the orphaned fragment is
    // dropped.
    data.remove(0, firstMessage);
    _writeCompleteMessages(&data);
    _pending = data;
    return !_error;
}

void MAVLinkLogProcessor::_writeCompleteMessages(QByteArray *data)
{
    qsizetype used = 0;
    while (data->size() - used >= kMessageHeaderSize) {
        // The size field excludes the 3 header bytes, so a size of 5 means 8 bytes in all. Even a
        // size of 0 advances by 3, so the loop always ends.
        const qsizetype length = qFromLittleEndian<uint16_t>(data->constData() + used) + kMessageHeaderSize;
        if (data->size() - used < length) {
            break;
        }
        _writeData(data->constData() + used, length);
        used += length;
    }
    data->remove(0, used);
}

void MAVLinkLogProcessor::_writeData(const char *data, qint64 length)
{
    // After one failed write nothing more is written until clearError(), so no later message lands
    // behind a torn one.
    if (_error || length <= 0) {
        return;
    }
    const qint64 written = _file.write(data, length);
    if (written != length) {
        _error = true;
        qCDebug(MAVLinkLogManagerLog) << "File IO error:" << length << "bytes into" << _fileName;
        return;
    }
    _written += uint(written);
    if (_record && _record->size() != _written) {
        _record->setSize(_written);
    }
}
