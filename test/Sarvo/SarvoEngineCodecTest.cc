/*
 * Checks the codec that turns websocket frames into packets and packets into frames, for Engine.IO
 * and the Socket.IO layer inside its message type. Tables list accepted and refused input in each
 * direction, and the method next to each table builds the call from a row and compares the result.
 * Encoded frames are also decoded again, so a change to one direction has to be matched in the
 * other. Refusals come back as an error code with a message in the returned packet. The last test
 * covers the size limit, which the other tests set at 1000 bytes, above any frame they use.
 */
#include "Sarvo/SarvoEngineCodec.h"

#include "common/OBKTestMain.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>

// Lets the error enum serve as a column type in the test tables. It has to stand at global scope,
// ahead of the addColumn and QFETCH that use it.
Q_DECLARE_METATYPE(SarvoPacketError)

// Frames as the service's own parsers write and read them, and the hostile ones.
class SarvoEngineCodecTest : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void decodeRefused_data();
    void decodeRefused();
    void openPacket();
    void encode_data();
    void encode();
    void encodeRefused_data();
    void encodeRefused();
    void payloadLimit();
};

using Packet = SarvoEnginePacket;

// Each row gives a frame and the fields expected from it. The packet type travels as int, so it
// needs no metatype of its own.
void SarvoEngineCodecTest::decode_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("nsp");
    QTest::addColumn<qint64>("ackId");
    QTest::addColumn<QJsonValue>("payload");

    // Stands for "no acknowledgement ID" in the table; 0 could not, since it is a valid ID.
    const qint64 none = -1;
    // Undefined means that the frame had no payload at all, which is different from a JSON null.
    const QJsonValue undefined(QJsonValue::Undefined);
    QTest::newRow("ping") << QByteArray("2") << int(Packet::EnginePing) << "" << none << undefined;
    // Text after an Engine.IO ping is kept as a plain string, not parsed as JSON.
    QTest::newRow("ping probe") << QByteArray("2probe") << int(Packet::EnginePing) << "" << none << QJsonValue("probe");
    QTest::newRow("pong") << QByteArray("3") << int(Packet::EnginePong) << "" << none << undefined;
    QTest::newRow("close") << QByteArray("1") << int(Packet::EngineClose) << "" << none << undefined;
    QTest::newRow("connect") << QByteArray("40") << int(Packet::SocketConnect) << "" << none << undefined;
    // A connect packet may end right after its namespace, with no comma. The disconnect row below
    // has the comma, and there it is not part of the name.
    QTest::newRow("connect admin") << QByteArray("40/admin") << int(Packet::SocketConnect) << "/admin" << none << undefined;
    // The character after the type is not a slash, so the namespace stays empty and the rest is
    // read as JSON.
    QTest::newRow("connect with sid") << QByteArray(R"(40{"sid":"x"})") << int(Packet::SocketConnect) << "" << none
                                      << QJsonValue(QJsonObject{{"sid", "x"}});
    QTest::newRow("disconnect admin") << QByteArray("41/admin,") << int(Packet::SocketDisconnect) << "/admin" << none << undefined;
    // Read from the left: 4 is an Engine.IO message, 2 a Socket.IO event, 12 the acknowledgement
    // ID, and the payload starts at the bracket.
    QTest::newRow("event with ack") << QByteArray(R"(4212["x",1])") << int(Packet::SocketEvent) << "" << qint64(12)
                                    << QJsonValue(QJsonArray{"x", 1});
    // With a namespace, the ID comes after the comma: /admin, then 3, then the array.
    QTest::newRow("event in namespace") << QByteArray(R"(42/admin,3["x"])") << int(Packet::SocketEvent) << "/admin"
                                        << qint64(3) << QJsonValue(QJsonArray{"x"});
    // 4 is the message, 3 the ack type and 5 the ID. An empty array is a valid answer to an event.
    QTest::newRow("ack empty") << QByteArray("435[]") << int(Packet::SocketAck) << "" << qint64(5) << QJsonValue(QJsonArray{});
    QTest::newRow("connect error") << QByteArray(R"(44{"message":"no"})") << int(Packet::SocketConnectError) << ""
                                   << none << QJsonValue(QJsonObject{{"message", "no"}});
    // Frames are UTF-8 bytes, so names and values beyond ASCII have to come out as the same
    // characters.
    QTest::newRow("unicode event") << QByteArray(R"(42["é",{"a":"✓"}])") << int(Packet::SocketEvent) << "" << none
                                   << QJsonValue(QJsonArray{QString::fromUtf8("é"), QJsonObject{{"a", QString::fromUtf8("✓")}}});
}

void SarvoEngineCodecTest::decode()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, type);
    QFETCH(QString, nsp);
    QFETCH(qint64, ackId);
    QFETCH(QJsonValue, payload);

    const Packet packet = SarvoEngineCodec::decodeFrame(frame, false, 1000);
    QCOMPARE(packet.error, SarvoPacketError::NoError);
    QCOMPARE(int(packet.type), type);
    QCOMPARE(packet.namespaceName, nsp);
    QCOMPARE(packet.hasAckId, ackId >= 0);
    // Without an ID only the flag counts; the value left in ackId is not pinned down.
    if (ackId >= 0) {
        QCOMPARE(packet.ackId, ackId);
    }
    QCOMPARE(packet.payload, payload);
}

// Each row expects an error code and its exact text. An empty message column means that just the
// code is compared.
void SarvoEngineCodecTest::decodeRefused_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<SarvoPacketError>("error");
    QTest::addColumn<QString>("message");

    const auto invalid = SarvoPacketError::InvalidPacket;
    // The same byte in a text frame fails for a missing packet type further down, so the binary
    // flag is judged before the content.
    QTest::newRow("binary") << QByteArray("4") << true << SarvoPacketError::BinaryUnsupported
                            << "Binary websocket frames are unsupported";
    QTest::newRow("empty") << QByteArray() << false << SarvoPacketError::EmptyPacket << "Engine.IO packet is empty";
    QTest::newRow("close with data") << QByteArray("1x") << false << invalid << "Engine.IO close packet cannot have a payload";
    // Types 5 and 6 exist in Engine.IO, but this codec does not take them and reports them like
    // any unknown digit.
    QTest::newRow("upgrade") << QByteArray("5") << false << SarvoPacketError::UnknownPacketType << "Unknown Engine.IO packet type";
    QTest::newRow("noop") << QByteArray("6") << false << SarvoPacketError::UnknownPacketType << "Unknown Engine.IO packet type";
    QTest::newRow("message without type") << QByteArray("4") << false << invalid << "Socket.IO packet type is missing";
    // An event needs the comma, since otherwise nothing marks where the namespace ends and the
    // payload begins.
    QTest::newRow("namespace without comma") << QByteArray(R"(42/admin["x"])") << false << invalid
                                             << "Socket.IO namespace must end with a comma";
    QTest::newRow("event without name") << QByteArray("42[]") << false << invalid << "Socket.IO event must start with an event name";
    QTest::newRow("event named by number") << QByteArray("42[1]") << false << invalid
                                           << "Socket.IO event must start with an event name";
    // Valid JSON of the wrong shape is an invalid packet; text that is not JSON, as in the next
    // row, is a parse error.
    QTest::newRow("event object") << QByteArray(R"(42{"a":1})") << false << invalid << "Socket.IO payload must be an array";
    // The text comes from Qt's JSON parser, which is given nothing to read here.
    QTest::newRow("event alone") << QByteArray("42") << false << SarvoPacketError::JsonParseError << "illegal value";
    // An ack answers one particular event, so it is useless without that event's ID. For events
    // the ID is optional.
    QTest::newRow("ack without id") << QByteArray("43[]") << false << invalid << "Socket.IO ack requires an acknowledgement ID";
    // The 22 digits after "42" exceed the largest qint64, 9223372036854775807, and must be refused
    // rather than wrapped or cut.
    QTest::newRow("ack id overflows") << QByteArray(R"(421234567890123456789012["x"])") << false << invalid
                                      << "Invalid Socket.IO acknowledgement ID";
    QTest::newRow("disconnect with data") << QByteArray("41x") << false << invalid << "Invalid Socket.IO disconnect packet";
    QTest::newRow("connect error array") << QByteArray("44[]") << false << invalid << "Socket.IO payload must be an object";
    // Type 5 announces binary attachments, here one, which would follow as binary frames; those
    // are refused too.
    QTest::newRow("binary event") << QByteArray(R"(451-["x",{"_placeholder":true,"num":0}])") << false
                                  << SarvoPacketError::UnknownPacketType << "Unknown Socket.IO packet type";
    QTest::newRow("binary ack") << QByteArray("46") << false << SarvoPacketError::UnknownPacketType << "Unknown Socket.IO packet type";
    // The parser's wording is left open here, so the message column is empty.
    QTest::newRow("truncated json") << QByteArray(R"(42["x",{"a":)") << false << SarvoPacketError::JsonParseError << "";
}

void SarvoEngineCodecTest::decodeRefused()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, binary);
    QFETCH(SarvoPacketError, error);
    QFETCH(QString, message);

    const Packet packet = SarvoEngineCodec::decodeFrame(frame, binary, 1000);
    QCOMPARE(packet.error, error);
    if (!message.isEmpty()) {
        QCOMPARE(packet.errorMessage, message);
    }
}

// The handshake fills dedicated packet fields. Each frame in the loop below spoils a single field,
// and all of them must end in the same refusal.
void SarvoEngineCodecTest::openPacket()
{
    const Packet open = SarvoEngineCodec::decodeFrame(
        R"(0{"sid":"lv_VI97HAXpY6yYWAAAC","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000})", false, 1000);
    QCOMPARE(open.error, SarvoPacketError::NoError);
    QCOMPARE(open.type, Packet::EngineOpen);
    QCOMPARE(open.sid, QStringLiteral("lv_VI97HAXpY6yYWAAAC"));
    QCOMPARE(open.pingInterval, 25000);
    QCOMPARE(open.pingTimeout, 20000);
    QCOMPARE(open.maxPayload, 1000000);

    // In order: an empty sid, a fraction where a whole number is needed, a negative timeout, a
    // number far outside the integer range, and a missing maxPayload.
    for (const QByteArray &bad : {QByteArray(R"(0{"sid":"","pingInterval":1,"pingTimeout":1,"maxPayload":1})"),
                                  QByteArray(R"(0{"sid":"s","pingInterval":1.5,"pingTimeout":1,"maxPayload":1})"),
                                  QByteArray(R"(0{"sid":"s","pingInterval":1,"pingTimeout":-1,"maxPayload":1})"),
                                  QByteArray(R"(0{"sid":"s","pingInterval":1,"pingTimeout":1,"maxPayload":1e300})"),
                                  QByteArray(R"(0{"sid":"s","pingInterval":1,"pingTimeout":1})")}) {
        const Packet refused = SarvoEngineCodec::decodeFrame(bad, false, 1000);
        QCOMPARE(refused.error, SarvoPacketError::InvalidPacket);
        QCOMPARE(refused.errorMessage, QStringLiteral("Engine.IO open payload is missing required fields"));
    }
    // The shape is checked before the fields, so an array gets a message of its own.
    QCOMPARE(SarvoEngineCodec::decodeFrame("0[]", false, 1000).errorMessage, QStringLiteral("Engine.IO open payload must be an object"));
}

// Rows describe a packet by its fields and give the exact bytes expected, so key order and the
// absence of spaces in the JSON count.
void SarvoEngineCodecTest::encode_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("nsp");
    QTest::addColumn<qint64>("ackId");
    QTest::addColumn<QJsonValue>("payload");
    QTest::addColumn<QByteArray>("expected");

    const qint64 none = -1;
    const QJsonValue undefined(QJsonValue::Undefined);
    const QJsonValue join(QJsonArray{"join", QJsonObject{{"room", "towers:auth"}}});
    QTest::newRow("connect") << int(Packet::SocketConnect) << "" << none << undefined << QByteArray("40");
    // With no payload to separate, the namespace is written without a comma; decode_data() has the
    // same frame as input.
    QTest::newRow("connect admin") << int(Packet::SocketConnect) << "/admin" << none << undefined << QByteArray("40/admin");
    QTest::newRow("join") << int(Packet::SocketEvent) << "" << none << join << QByteArray(R"(42["join",{"room":"towers:auth"}])");
    // The ID goes between type and payload with no separator: 4, 2, then 7.
    QTest::newRow("join with ack") << int(Packet::SocketEvent) << "" << qint64(7) << join
                                   << QByteArray(R"(427["join",{"room":"towers:auth"}])");
    // ID 0 must be written. An encoder that tested the number instead of hasAckId would drop it
    // and produce the frame of the next row.
    QTest::newRow("ping ack 0") << int(Packet::SocketEvent) << "" << qint64(0) << QJsonValue(QJsonArray{"ping"})
                                << QByteArray(R"(420["ping"])");
    QTest::newRow("ping no ack") << int(Packet::SocketEvent) << "" << none << QJsonValue(QJsonArray{"ping"})
                                 << QByteArray(R"(42["ping"])");
    QTest::newRow("event in namespace") << int(Packet::SocketEvent) << "/admin" << qint64(1) << QJsonValue(QJsonArray{"x"})
                                        << QByteArray(R"(42/admin,1["x"])");
    QTest::newRow("ack") << int(Packet::SocketAck) << "" << qint64(5) << QJsonValue(QJsonArray{}) << QByteArray("435[]");
    QTest::newRow("disconnect") << int(Packet::SocketDisconnect) << "" << none << undefined << QByteArray("41");
    QTest::newRow("engine pong probe") << int(Packet::EnginePong) << "" << none << QJsonValue("probe") << QByteArray("3probe");
    QTest::newRow("engine close") << int(Packet::EngineClose) << "" << none << undefined << QByteArray("1");
}

void SarvoEngineCodecTest::encode()
{
    QFETCH(int, type);
    QFETCH(QString, nsp);
    QFETCH(qint64, ackId);
    QFETCH(QJsonValue, payload);
    QFETCH(QByteArray, expected);

    Packet packet;
    packet.type = Packet::Type(type);
    packet.namespaceName = nsp;
    packet.hasAckId = ackId >= 0;
    // For rows without an ID this stores -1 while hasAckId is false; the encoder must then ignore
    // the number.
    packet.ackId = ackId;
    packet.payload = payload;
    const SarvoEncodedPacket encoded = SarvoEngineCodec::encodePacket(packet, 1000);
    QCOMPARE(encoded.error, SarvoPacketError::NoError);
    QCOMPARE(encoded.bytes, expected);
    // What the codec writes, it reads back.
    const Packet decoded = SarvoEngineCodec::decodeFrame(encoded.bytes, false, 1000);
    // Reading the frame back must give the same type and payload, including Undefined for packets
    // that carry none.
    QCOMPARE(decoded.error, SarvoPacketError::NoError);
    QCOMPARE(int(decoded.type), type);
    QCOMPARE(decoded.payload, payload);
}

void SarvoEngineCodecTest::encodeRefused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("nsp");
    QTest::addColumn<qint64>("ackId");
    QTest::addColumn<QJsonValue>("payload");
    QTest::addColumn<QString>("message");

    const qint64 none = -1;
    const QJsonValue undefined(QJsonValue::Undefined);
    // Even an empty object counts as data: what matters is that a payload is present, not what it
    // holds.
    QTest::newRow("disconnect with payload") << int(Packet::SocketDisconnect) << "" << none << QJsonValue(QJsonObject{})
                                             << "Socket.IO disconnect cannot have data";
    QTest::newRow("ack without id") << int(Packet::SocketAck) << "" << none << QJsonValue(QJsonArray{})
                                    << "Socket.IO ack requires an ack ID";
    QTest::newRow("connect with ack") << int(Packet::SocketConnect) << "" << qint64(1) << undefined
                                      << "Socket.IO connect cannot have an ack ID";
    // A comma ends the namespace on the wire, so /a,b would be read back as /a with the rest taken
    // for ID or payload.
    QTest::newRow("namespace with comma") << int(Packet::SocketEvent) << "/a,b" << none << QJsonValue(QJsonArray{"x"})
                                          << "Invalid Socket.IO namespace";
    QTest::newRow("namespace without slash") << int(Packet::SocketEvent) << "admin" << none << QJsonValue(QJsonArray{"x"})
                                             << "Invalid Socket.IO namespace";
    // Refused before sending; as a frame this would be the bare "42" that decoding rejects.
    QTest::newRow("event without payload") << int(Packet::SocketEvent) << "" << none << undefined << "Socket.IO payload is required";
    QTest::newRow("event without name") << int(Packet::SocketEvent) << "" << none << QJsonValue(QJsonArray{1})
                                        << "Socket.IO event must start with an event name";
    // The expected text is filled in by encodeRefused(), which recognises this row by its ID below
    // -1.
    QTest::newRow("negative ack id") << int(Packet::SocketEvent) << "" << qint64(-5) << QJsonValue(QJsonArray{"x"}) << "";
    // Engine.IO payloads are plain text here, so a JSON number is not converted to a string.
    QTest::newRow("ping with number") << int(Packet::EnginePing) << "" << none << QJsonValue(1) << "Engine.IO ping payload must be text";
    QTest::newRow("connect error array") << int(Packet::SocketConnectError) << "" << none << QJsonValue(QJsonArray{})
                                         << "Socket.IO payload must be an object";
}

void SarvoEngineCodecTest::encodeRefused()
{
    QFETCH(int, type);
    QFETCH(QString, nsp);
    QFETCH(qint64, ackId);
    QFETCH(QJsonValue, payload);
    QFETCH(QString, message);

    Packet packet;
    packet.type = Packet::Type(type);
    packet.namespaceName = nsp;
    // Differs from encode(), which tests for >= 0: here -5 must reach the codec with the flag set,
    // and only -1 means "no ID".
    packet.hasAckId = ackId != -1;
    packet.ackId = ackId;
    packet.payload = payload;
    if (ackId < -1) {
        message = QStringLiteral("Acknowledgement ID cannot be negative");
    }
    const SarvoEncodedPacket encoded = SarvoEngineCodec::encodePacket(packet, 1000);
    QCOMPARE(encoded.error, SarvoPacketError::InvalidPacket);
    QCOMPARE(encoded.errorMessage, message);
    // A refusal leaves no partial frame behind that a caller could send by mistake.
    QVERIFY(encoded.bytes.isEmpty());
}

// The limit is checked on length before anything is parsed; exactly the limit passes.
void SarvoEngineCodecTest::payloadLimit()
{
    // 8 bytes before the filler, 990 of filler and 2 after it make 1000, the limit used below.
    const QByteArray exact = QByteArray(R"(42["x",")") + QByteArray(990, 'a') + QByteArray(R"("])");
    QCOMPARE(exact.size(), 1000);
    QCOMPARE(SarvoEngineCodec::decodeFrame(exact, false, 1000).error, SarvoPacketError::NoError);
    // A trailing space is still valid JSON, so byte 1001 is the sole reason for the refusal.
    const QByteArray over = exact + ' ';
    const Packet refused = SarvoEngineCodec::decodeFrame(over, false, 1000);
    QCOMPARE(refused.error, SarvoPacketError::PayloadTooLarge);
    QCOMPARE(refused.errorMessage, QStringLiteral("Engine.IO packet exceeds maxPayload"));
    // Not JSON at all: refused by length alone, not by the parser.
    QCOMPARE(SarvoEngineCodec::decodeFrame("42" + QByteArray(1000, '{'), false, 1000).error, SarvoPacketError::PayloadTooLarge);
    // A negative limit is an error of its own and does not mean "unlimited"; the one-byte ping
    // would otherwise be valid.
    QCOMPARE(SarvoEngineCodec::decodeFrame("2", false, -1).errorMessage, QStringLiteral("Payload limit cannot be negative"));

    Packet event;
    event.type = Packet::SocketEvent;
    event.payload = QJsonArray{"x", QString(990, QLatin1Char('a'))};
    // The limit covers the whole frame with its type digits, not just the JSON: 998 bytes of
    // payload plus "42" fit 1000 exactly.
    QCOMPARE(SarvoEngineCodec::encodePacket(event, 1000).bytes, exact);
    // One byte less and the same event is refused, with a message that differs from the one for
    // decoding.
    const SarvoEncodedPacket tooLarge = SarvoEngineCodec::encodePacket(event, 999);
    QCOMPARE(tooLarge.error, SarvoPacketError::PayloadTooLarge);
    QCOMPARE(tooLarge.errorMessage, QStringLiteral("Encoded packet exceeds maxPayload"));
    QVERIFY(tooLarge.bytes.isEmpty());
}

OBK_REGISTER_TEST(SarvoEngineCodecTest);
#include "SarvoEngineCodecTest.moc"
