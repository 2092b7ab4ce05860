/*
 * Rebuilds UBX messages from whatever pieces the driver writes, logs them in sent and queues
 * scripted answers. received() adds to _pending, parse() cuts out complete frames in order, and
 * answer() chooses the reply. The query methods then read configuration values back out of sent.
 */
#include "FakeUbxPort.h"

#include <QtCore/QtEndian>

#include <cstring>

QByteArray FakeUbxPort::frame(uint8_t cls, uint8_t id, const QByteArray &payload)
{
    QByteArray body;
    body.append(char(cls)).append(char(id));
    // The length goes low byte first; the two running checksums cover class, id, length and
    // payload, but not the sync bytes.
    body.append(char(payload.size() & 0xFF)).append(char(payload.size() >> 8));
    body.append(payload);
    uint8_t a = 0;
    uint8_t b = 0;
    for (const char byte : body) {
        a = uint8_t(a + uint8_t(byte));
        b = uint8_t(b + a);
    }
    return QByteArray("\xB5\x62", 2) + body + char(a) + char(b);
}

QList<QPair<uint32_t, uint32_t>> FakeUbxPort::valsetPairs() const
{
    QList<QPair<uint32_t, uint32_t>> pairs;
    for (const Message &message : sent) {
        if (message.cls != 0x06 || message.id != 0x8A) {
            continue;
        }
        const auto *p = reinterpret_cast<const uint8_t *>(message.payload.constData());
        // The first four payload bytes are the message's own header; key-value pairs follow it.
        int offset = 4;
        while (offset + 4 <= message.payload.size()) {
            const uint32_t key = qFromLittleEndian<uint32_t>(p + offset);
            offset += 4;
            // Bits 28 to 30 of a key give its value's size: code 3 means two bytes, code 4 four
            // bytes, and the rest are read as one.
            const int sizeCode = (key >> 28) & 0x7;
            const int size = sizeCode == 3 ? 2 : (sizeCode == 4 ? 4 : 1);
            uint32_t value = 0;
            std::memcpy(&value, p + offset, size_t(size));
            offset += size;
            pairs.append({key, value});
        }
    }
    return pairs;
}

bool FakeUbxPort::sentKey(uint32_t key, uint32_t *value) const
{
    bool found = false;
    for (const auto &pair : valsetPairs()) {
        if (pair.first == key) {
            // The search goes on after a match, so a key sent twice yields its latest value.
            found = true;
            if (value) {
                *value = pair.second;
            }
        }
    }
    return found;
}

void FakeUbxPort::received(const QByteArray &bytes)
{
    _pending.append(bytes);
    parse();
}

void FakeUbxPort::parse()
{
    while (true) {
        const qsizetype start = _pending.indexOf("\xB5\x62");
        // Eight bytes is the smallest frame: two sync, class, id, two length and two checksum
        // bytes.
        if (start < 0 || _pending.size() - start < 8) {
            return;
        }
        _pending.remove(0, start);
        const int length = uint8_t(_pending[4]) | (uint8_t(_pending[5]) << 8);
        // An incomplete frame stays in _pending until a later write brings the rest.
        if (_pending.size() < 8 + length) {
            return;
        }
        const Message message{uint8_t(_pending[2]), uint8_t(_pending[3]), _pending.mid(6, length)};
        _pending.remove(0, 8 + length);
        sent.append(message);
        answer(message);
    }
}

void FakeUbxPort::answer(const Message &message)
{
    if (message.cls == 0x0A && message.id == 0x04) {
        // Version fields have fixed widths, 30 bytes for software, 10 for hardware and 30 for each
        // extension, so each is padded with zeros.
        QByteArray payload = QByteArray("ROM SPG 5.10").leftJustified(30, '\0');
        payload += hardware.leftJustified(10, '\0');
        payload += QByteArray("FWVER=HPG 1.32").leftJustified(30, '\0');
        payload += ("MOD=" + module).leftJustified(30, '\0');
        toDriver += frame(0x0A, 0x04, payload);
        return;
    }
    if (message.cls != 0x06 || message.id == 0x04) {
        return;
    }
    // Each silent turn swallows one configuration message, letting a test exercise the driver's
    // lack of an answer.
    if (silentConfigs > 0) {
        --silentConfigs;
        return;
    }
    const bool nak = nakValset && message.id == 0x8A;
    // The acknowledgement's payload names the class and id it answers.
    toDriver += frame(0x05, nak ? 0x00 : 0x01, QByteArray() + char(message.cls) + char(message.id));
}
