/*
 * Translates between single text frames and SarvoEnginePacket values, reporting failures in the
 * result's error fields. Decoding switches on the first character: 0 to 3 are finished in
 * decodeFrame, while 4 hands the rest to decodeSocket, which peels off type, namespace,
 * acknowledgement id and JSON payload in that order. Encoding runs the other way: encodePacket
 * checks which fields the type may carry, encodeSocket writes the same parts in the same order,
 * and checkPayloadLimit measures the finished bytes. No state is kept between calls, so the caller
 * passes the size limit each time.
 */
#include "SarvoEngineCodec.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cmath>

namespace {

// The packet keeps its default type, which is EngineOpen, so a caller has to look at error before
// type.
SarvoEnginePacket failed(SarvoPacketError error, const QString &message)
{
    SarvoEnginePacket packet;
    packet.error = error;
    packet.errorMessage = message;
    return packet;
}

// bytes stays empty, so text built before the failure is not handed out.
SarvoEncodedPacket encodeFailed(SarvoPacketError error, const QString &message)
{
    SarvoEncodedPacket encoded;
    encoded.error = error;
    encoded.errorMessage = message;
    return encoded;
}

// Accepts a JSON number only if it is finite, not negative and has no fraction: 25000 passes,
// while -1, 2.5 and the string "25000" fail. On failure *out is left as it was.
bool readWholeNumber(const QJsonObject &object, const char *key, qint64 *out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble()) {
        return false;
    }
    // The range is checked on the double, because converting one that does not fit into qint64 is
    // undefined behaviour.
    const double number = value.toDouble();
    // 2^63 itself does not fit.
    if (!std::isfinite(number) || number < 0 || number != std::trunc(number) || number >= 9223372036854775808.0) {
        return false;
    }
    *out = qint64(number);
    return true;
}

// Parses `data` as the payload a Socket.IO packet type needs; false with the failure in *packet.
bool readPayload(const QByteArray &data, bool wantArray, bool isEvent, SarvoEnginePacket *packet)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    // On failure *packet is replaced whole, so the type, namespace and id read so far are gone;
    // the callers return it as it stands.
    if (data.isEmpty() || parseError.error != QJsonParseError::NoError) {
        *packet = failed(SarvoPacketError::JsonParseError,
                         data.isEmpty() ? QStringLiteral("illegal value") : parseError.errorString());
        return false;
    }
    if (wantArray && !document.isArray()) {
        *packet = failed(SarvoPacketError::InvalidPacket, QStringLiteral("Socket.IO payload must be an array"));
        return false;
    }
    if (!wantArray && !document.isObject()) {
        *packet = failed(SarvoPacketError::InvalidPacket, QStringLiteral("Socket.IO payload must be an object"));
        return false;
    }
    // The one call that sets isEvent also sets wantArray, so the document is known to be an array
    // here. ["move",1] passes; [] and [5] fail.
    if (isEvent && (document.array().isEmpty() || !document.array().first().isString())) {
        *packet = failed(SarvoPacketError::InvalidPacket, QStringLiteral("Socket.IO event must start with an event name"));
        return false;
    }
    packet->payload = wantArray ? QJsonValue(document.array()) : QJsonValue(document.object());
    return true;
}

// Takes the frame without its leading Engine.IO 4. For 2/tower,17["move",1] the type is
// SocketEvent, the namespace /tower, ackId 17 and the payload ["move",1]. Without a leading slash
// namespaceName stays empty; it is not set to "/".
SarvoEnginePacket decodeSocket(const QByteArray &data)
{
    if (data.isEmpty()) {
        return failed(SarvoPacketError::InvalidPacket, QStringLiteral("Socket.IO packet type is missing"));
    }
    SarvoEnginePacket packet;
    const char typeChar = data.at(0);
    switch (typeChar) {
    case '0': packet.type = SarvoEnginePacket::SocketConnect; break;
    case '1': packet.type = SarvoEnginePacket::SocketDisconnect; break;
    case '2': packet.type = SarvoEnginePacket::SocketEvent; break;
    case '3': packet.type = SarvoEnginePacket::SocketAck; break;
    case '4': packet.type = SarvoEnginePacket::SocketConnectError; break;
    default: return failed(SarvoPacketError::UnknownPacketType, QStringLiteral("Unknown Socket.IO packet type"));
    }
    QByteArray rest = data.mid(1);
    // Connect and disconnect may end with the namespace, as in 0/tower, so without a comma it runs
    // to the end of the text. The other types need the comma to show where the id or payload
    // begins.
    const bool commaOptional = packet.type == SarvoEnginePacket::SocketConnect || packet.type == SarvoEnginePacket::SocketDisconnect;
    if (rest.startsWith('/')) {
        const qsizetype comma = rest.indexOf(',');
        if (comma < 0) {
            if (!commaOptional) {
                return failed(SarvoPacketError::InvalidPacket, QStringLiteral("Socket.IO namespace must end with a comma"));
            }
            packet.namespaceName = QString::fromUtf8(rest);
            rest.clear();
        } else {
            packet.namespaceName = QString::fromUtf8(rest.left(comma));
            rest = rest.mid(comma + 1);
        }
    }
    // Only events and acks can carry an id. In the other types leading digits stay in rest and
    // make the check of the payload fail.
    if (packet.type == SarvoEnginePacket::SocketEvent || packet.type == SarvoEnginePacket::SocketAck) {
        qsizetype digits = 0;
        while (digits < rest.size() && rest.at(digits) >= '0' && rest.at(digits) <= '9') {
            ++digits;
        }
        if (digits > 0) {
            bool ok = false;
            // Digits above 9223372036854775807 make toLongLong report failure, so an oversized id
            // becomes an error and not a wrong number.
            const qint64 id = rest.left(digits).toLongLong(&ok);
            if (!ok) {
                return failed(SarvoPacketError::InvalidPacket, QStringLiteral("Invalid Socket.IO acknowledgement ID"));
            }
            packet.ackId = id;
            packet.hasAckId = true;
            rest = rest.mid(digits);
        }
    }
    switch (packet.type) {
    case SarvoEnginePacket::SocketConnect:
        // A connect without data leaves payload Undefined, the same mark encodeSocket reads as
        // nothing to write.
        if (!rest.isEmpty() && !readPayload(rest, false, false, &packet)) {
            return packet;
        }
        break;
    case SarvoEnginePacket::SocketDisconnect:
        if (!rest.isEmpty()) {
            return failed(SarvoPacketError::InvalidPacket, QStringLiteral("Invalid Socket.IO disconnect packet"));
        }
        break;
    case SarvoEnginePacket::SocketEvent:
        // The payload is mandatory here: readPayload treats empty text as a parse error.
        if (!readPayload(rest, true, true, &packet)) {
            return packet;
        }
        break;
    case SarvoEnginePacket::SocketAck:
        // hasAckId decides, not ackId, since 0 is a valid id and also the field's default.
        if (!packet.hasAckId) {
            return failed(SarvoPacketError::InvalidPacket, QStringLiteral("Socket.IO ack requires an acknowledgement ID"));
        }
        if (!readPayload(rest, true, false, &packet)) {
            return packet;
        }
        break;
    case SarvoEnginePacket::SocketConnectError:
        if (!readPayload(rest, false, false, &packet)) {
            return packet;
        }
        break;
    default:
        break;
    }
    return packet;
}

// Writes the parts in the order decodeSocket reads them: an event ["move",1] with id 17 in /tower
// becomes 42/tower,17["move",1]. The leading 4 marks an Engine.IO message, and typeChar is the
// Socket.IO type.
SarvoEncodedPacket encodeSocket(const SarvoEnginePacket &packet, char typeChar, bool payloadRequired, bool wantArray)
{
    QByteArray text("4");
    text.append(typeChar);
    if (!packet.namespaceName.isEmpty()) {
        // A comma inside the name would end it early on decoding, and without the leading slash
        // the decoder would not see a namespace at all.
        if (!packet.namespaceName.startsWith(QLatin1Char('/')) || packet.namespaceName.contains(QLatin1Char(','))) {
            return encodeFailed(SarvoPacketError::InvalidPacket, QStringLiteral("Invalid Socket.IO namespace"));
        }
        text.append(packet.namespaceName.toUtf8());
        // The comma only separates the name from what follows, so a bare connect to /tower is
        // written 40/tower.
        if (packet.hasAckId || !packet.payload.isUndefined()) {
            text.append(',');
        }
    }
    if (packet.hasAckId) {
        if (packet.ackId < 0) {
            return encodeFailed(SarvoPacketError::InvalidPacket, QStringLiteral("Acknowledgement ID cannot be negative"));
        }
        text.append(QByteArray::number(packet.ackId));
    }
    // Undefined means that there is no payload. A JSON null is a value and fails the array or
    // object check below.
    if (packet.payload.isUndefined()) {
        if (payloadRequired) {
            return encodeFailed(SarvoPacketError::InvalidPacket, QStringLiteral("Socket.IO payload is required"));
        }
        return {text, SarvoPacketError::NoError, {}};
    }
    if (wantArray && !packet.payload.isArray()) {
        return encodeFailed(SarvoPacketError::InvalidPacket, QStringLiteral("Socket.IO payload must be an array"));
    }
    if (!wantArray && !packet.payload.isObject()) {
        return encodeFailed(SarvoPacketError::InvalidPacket, QStringLiteral("Socket.IO payload must be an object"));
    }
    // The same rule as in readPayload, so a nameless event fails at the sender already.
    if (packet.type == SarvoEnginePacket::SocketEvent
        && (packet.payload.toArray().isEmpty() || !packet.payload.toArray().first().isString())) {
        return encodeFailed(SarvoPacketError::InvalidPacket, QStringLiteral("Socket.IO event must start with an event name"));
    }
    text.append(wantArray ? QJsonDocument(packet.payload.toArray()).toJson(QJsonDocument::Compact)
                          : QJsonDocument(packet.payload.toObject()).toJson(QJsonDocument::Compact));
    return {text, SarvoPacketError::NoError, {}};
}

} // namespace

namespace SarvoEngineCodec {

// maxPayload bounds the whole frame with its type character: with a limit of 5, 2abcd passes and
// 2abcde is refused. The empty check must come before frame.at(0), which needs at least one byte.
SarvoEnginePacket decodeFrame(const QByteArray &frame, bool isBinary, qint64 maxPayload)
{
    if (isBinary) {
        return failed(SarvoPacketError::BinaryUnsupported, QStringLiteral("Binary websocket frames are unsupported"));
    }
    if (frame.isEmpty()) {
        return failed(SarvoPacketError::EmptyPacket, QStringLiteral("Engine.IO packet is empty"));
    }
    if (maxPayload < 0) {
        return failed(SarvoPacketError::InvalidPacket, QStringLiteral("Payload limit cannot be negative"));
    }
    // Refused by its length alone, before any parsing.
    if (frame.size() > maxPayload) {
        return failed(SarvoPacketError::PayloadTooLarge, QStringLiteral("Engine.IO packet exceeds maxPayload"));
    }
    const QByteArray data = frame.mid(1);
    SarvoEnginePacket packet;
    switch (frame.at(0)) {
    case '0': {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            return failed(SarvoPacketError::JsonParseError, parseError.errorString());
        }
        if (!document.isObject()) {
            return failed(SarvoPacketError::InvalidPacket, QStringLiteral("Engine.IO open payload must be an object"));
        }
        const QJsonObject object = document.object();
        const QJsonValue sid = object.value(QStringLiteral("sid"));
        // The chain writes the numbers straight into packet, so a later failure can leave some of
        // them set; that packet is then dropped for a fresh failed one.
        if (!sid.isString() || sid.toString().isEmpty() || !readWholeNumber(object, "pingInterval", &packet.pingInterval)
            || !readWholeNumber(object, "pingTimeout", &packet.pingTimeout)
            || !readWholeNumber(object, "maxPayload", &packet.maxPayload)) {
            return failed(SarvoPacketError::InvalidPacket, QStringLiteral("Engine.IO open payload is missing required fields"));
        }
        packet.type = SarvoEnginePacket::EngineOpen;
        packet.sid = sid.toString();
        return packet;
    }
    case '1':
        if (!data.isEmpty()) {
            return failed(SarvoPacketError::InvalidPacket, QStringLiteral("Engine.IO close packet cannot have a payload"));
        }
        packet.type = SarvoEnginePacket::EngineClose;
        return packet;
    case '2':
    case '3':
        packet.type = frame.at(0) == '2' ? SarvoEnginePacket::EnginePing : SarvoEnginePacket::EnginePong;
        // A bare ping or pong keeps payload Undefined, and text after the digit, as in 2probe, is
        // kept as a string. encodePacket accepts exactly these two forms.
        if (!data.isEmpty()) {
            packet.payload = QString::fromUtf8(data);
        }
        return packet;
    case '4':
        return decodeSocket(data);
    default:
        return failed(SarvoPacketError::UnknownPacketType, QStringLiteral("Unknown Engine.IO packet type"));
    }
}

// Field combinations that the type cannot carry are refused before the size is looked at; the
// limit applies to the finished text, type characters included.
SarvoEncodedPacket encodePacket(const SarvoEnginePacket &packet, qint64 maxPayload)
{
    SarvoEncodedPacket encoded;
    switch (packet.type) {
    case SarvoEnginePacket::EngineOpen: {
        // packet.maxPayload is the limit announced inside the open packet, while the maxPayload
        // parameter limits this frame itself.
        if (packet.sid.isEmpty() || packet.pingInterval < 0 || packet.pingTimeout < 0 || packet.maxPayload < 0) {
            return encodeFailed(SarvoPacketError::InvalidPacket, QStringLiteral("Invalid Engine.IO open payload"));
        }
        const QJsonObject object{{QStringLiteral("maxPayload"), packet.maxPayload},
                                 {QStringLiteral("pingInterval"), packet.pingInterval},
                                 {QStringLiteral("pingTimeout"), packet.pingTimeout},
                                 {QStringLiteral("sid"), packet.sid}};
        encoded.bytes = "0" + QJsonDocument(object).toJson(QJsonDocument::Compact);
        break;
    }
    case SarvoEnginePacket::EngineClose:
        encoded.bytes = "1";
        break;
    case SarvoEnginePacket::EnginePing:
    case SarvoEnginePacket::EnginePong: {
        const bool ping = packet.type == SarvoEnginePacket::EnginePing;
        encoded.bytes = ping ? "2" : "3";
        if (packet.payload.isString()) {
            encoded.bytes.append(packet.payload.toString().toUtf8());
        } else if (!packet.payload.isUndefined()) {
            return encodeFailed(SarvoPacketError::InvalidPacket, ping ? QStringLiteral("Engine.IO ping payload must be text")
                                                                       : QStringLiteral("Engine.IO pong payload must be text"));
        }
        break;
    }
    case SarvoEnginePacket::SocketConnect:
        // decodeSocket reads no id in a connect, so digits written there would be taken for the
        // payload.
        if (packet.hasAckId) {
            return encodeFailed(SarvoPacketError::InvalidPacket, QStringLiteral("Socket.IO connect cannot have an ack ID"));
        }
        // The two flags say that the payload may be absent, and that it must be an object if
        // present.
        encoded = encodeSocket(packet, '0', false, false);
        break;
    case SarvoEnginePacket::SocketDisconnect:
        if (packet.hasAckId || !packet.payload.isUndefined()) {
            return encodeFailed(SarvoPacketError::InvalidPacket, QStringLiteral("Socket.IO disconnect cannot have data"));
        }
        encoded = encodeSocket(packet, '1', false, false);
        break;
    case SarvoEnginePacket::SocketEvent:
        // Here the payload is required and must be an array.
        encoded = encodeSocket(packet, '2', true, true);
        break;
    case SarvoEnginePacket::SocketAck:
        if (!packet.hasAckId) {
            return encodeFailed(SarvoPacketError::InvalidPacket, QStringLiteral("Socket.IO ack requires an ack ID"));
        }
        encoded = encodeSocket(packet, '3', true, true);
        break;
    case SarvoEnginePacket::SocketConnectError:
        if (packet.hasAckId) {
            return encodeFailed(SarvoPacketError::InvalidPacket, QStringLiteral("Socket.IO connect_error cannot have an ack ID"));
        }
        // Unlike a connect, a connect_error must carry its object.
        encoded = encodeSocket(packet, '4', true, false);
        break;
    default:
        return encodeFailed(SarvoPacketError::UnknownPacketType, QStringLiteral("Unknown packet type"));
    }
    // checkPayloadLimit builds a new result with its own error state. Without this return, a
    // failure from encodeSocket would come out as a success with empty bytes.
    if (encoded.error != SarvoPacketError::NoError) {
        return encoded;
    }
    return checkPayloadLimit(encoded.bytes, maxPayload);
}

// Counts UTF-8 bytes, not characters, so an "é" counts as two. A length equal to limit passes, and
// a limit of 0 admits only empty bytes.
SarvoEncodedPacket checkPayloadLimit(const QByteArray &bytes, qint64 limit)
{
    if (limit < 0) {
        return encodeFailed(SarvoPacketError::InvalidPacket, QStringLiteral("Payload limit cannot be negative"));
    }
    if (bytes.size() > limit) {
        return encodeFailed(SarvoPacketError::PayloadTooLarge, QStringLiteral("Encoded packet exceeds maxPayload"));
    }
    return {bytes, SarvoPacketError::NoError, {}};
}

} // namespace SarvoEngineCodec
