/*
 * Compares SarvoEngineCodec with reference Socket.IO parsers that run in a helper script, in both
 * directions. Each data row holds a packet as JSON and the bytes expected from either side;
 * packetOf() and referenceOf() translate between that JSON and the codec's own packet type. ask()
 * sends a numbered command to the script and waits for the answer with the same number. The script
 * is started once in initTestCase() and shared by all tests. Packets with binary attachments and
 * malformed frames are checked for the exact error the codec reports.
 */
#include "Sarvo/SarvoEngineCodec.h"

#include "common/OBKTestMain.h"
#include "common/ScriptedVehicle.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>

#include <memory>

// The codec held against the parsers a stock Socket.IO server runs (npm engine.io-parser and
// socket.io-parser, test/peers/socketio-parsers.js): each side reads what the other writes.
// Packets are compared in the reference parsers' own shape: {"type", "nsp", "id", "data"} for
// Socket.IO, {"engine", "data"} for Engine.IO packets alone.
class SarvoCodecReferenceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void packetsAgree_data();
    void packetsAgree();
    void binaryAttachmentsRefused();
    void malformedFrames_data();
    void malformedFrames();

private:
    // Takes the command by value, since it adds a number to it, and returns the whole answer,
    // including an "error" entry if the parsers refused the frames.
    QJsonObject ask(QJsonObject command);

    std::unique_ptr<ScriptedVehicle> _parsers;
    // Number of the last command sent; it grows through the whole run, so no two commands share
    // one.
    int _next = 0;
};

namespace {

using Packet = SarvoEnginePacket;

// Read in both directions: packetOf() looks up the type by name, referenceOf() the name by type.
const QList<QPair<QString, Packet::Type>> kEngineTypes = {
    {"close", Packet::EngineClose}, {"ping", Packet::EnginePing}, {"pong", Packet::EnginePong}};
// The position in the list is the packet's number on the wire: 0 is connect, 2 an event, 4 a
// connect error. Reordering the list would break both conversions.
const QList<Packet::Type> kSocketTypes = {Packet::SocketConnect, Packet::SocketDisconnect, Packet::SocketEvent,
                                          Packet::SocketAck, Packet::SocketConnectError};

// Builds the codec's packet from the reference shape. The presence of "engine" decides the branch,
// and such packets carry neither a namespace nor an ack id.
Packet packetOf(const QJsonObject &reference)
{
    Packet packet;
    if (reference.contains("engine")) {
        for (const auto &[name, type] : kEngineTypes) {
            if (name == reference.value("engine").toString()) {
                packet.type = type;
            }
        }
    } else {
        packet.type = kSocketTypes.value(reference.value("type").toInt());
        const QString nsp = reference.value("nsp").toString();
        // The reference parsers name the default namespace "/", the codec leaves it empty;
        // referenceOf() turns it back.
        packet.namespaceName = nsp == QLatin1String("/") ? QString() : nsp;
        // Presence is kept apart from the value because 0 is a valid ack id, as in 420["ping"].
        packet.hasAckId = reference.contains("id");
        packet.ackId = reference.value("id").toInteger();
    }
    // A missing "data" gives an undefined value, not null. referenceOf() relies on the difference
    // to leave the key out again.
    packet.payload = reference.value("data");
    return packet;
}

// The inverse of packetOf(): a packet that went through both must equal the reference it started
// from.
QJsonObject referenceOf(const Packet &packet)
{
    QJsonObject reference;
    for (const auto &[name, type] : kEngineTypes) {
        if (type == packet.type) {
            reference.insert("engine", name);
        }
    }
    // Still empty means that no Engine.IO name matched, so the packet is a Socket.IO one.
    if (reference.isEmpty()) {
        reference.insert("type", kSocketTypes.indexOf(packet.type));
        reference.insert("nsp", packet.namespaceName.isEmpty() ? QStringLiteral("/") : packet.namespaceName);
        if (packet.hasAckId) {
            reference.insert("id", packet.ackId);
        }
    }
    if (!packet.payload.isUndefined()) {
        reference.insert("data", packet.payload);
    }
    return reference;
}

// The reference parsers' decoding in the same shape; an Engine.IO packet alone reports its type
// and data separately.
QJsonObject referenceDecoded(const QJsonObject &answer)
{
    const QJsonArray packets = answer.value("packets").toArray();
    const QString engine = answer.value("engine").toArray().first().toString();
    // A Socket.IO packet travels inside an Engine.IO message, so "message" means that the packet
    // itself is the answer. Any other type is rebuilt here: "2probe" becomes {"engine": "ping",
    // "data": "probe"}.
    if (engine != QLatin1String("message")) {
        QJsonObject reference{{"engine", engine}};
        if (!packets.isEmpty()) {
            reference.insert("data", packets.first().toObject().value("engineData"));
        }
        return reference;
    }
    return packets.first().toObject();
}

QJsonObject frameText(const QByteArray &text)
{
    return {{"text", QString::fromUtf8(text)}};
}

} // namespace

void SarvoCodecReferenceTest::initTestCase()
{
    _parsers = std::make_unique<ScriptedVehicle>();
    _parsers->setScript(QStringLiteral("socketio-parsers.js"));
    QString error;
    // If the script does not start, the failure here keeps Qt Test from running the test
    // functions, none of which would get an answer.
    QVERIFY2(_parsers->start({}, &error), qPrintable(error));
}

void SarvoCodecReferenceTest::cleanupTestCase()
{
    _parsers.reset();
}

QJsonObject SarvoCodecReferenceTest::ask(QJsonObject command)
{
    const int n = ++_next;
    command.insert("n", n);
    _parsers->command(command);
    // The script names its answer after the command: "encode" is answered by "encoded", and the
    // other command in use, "decode", by "decoded".
    const QString answer = command.value("do").toString() == QLatin1String("encode") ? QStringLiteral("encoded")
                                                                                       : QStringLiteral("decoded");
    // Matching on the number keeps a late answer to an earlier command from being taken for this
    // one.
    return _parsers->waitForEvent(answer, {{"n", n}});
}

void SarvoCodecReferenceTest::packetsAgree_data()
{
    QTest::addColumn<QJsonObject>("reference");
    QTest::addColumn<QByteArray>("ours");
    QTest::addColumn<QByteArray>("theirs");

    // Where both sides write the same bytes the last argument is left out, and the row expects
    // `ours` from the reference parsers as well.
    const auto row = [](const char *name, const QJsonObject &reference, const QByteArray &ours, const QByteArray &theirs = {}) {
        QTest::newRow(name) << reference << ours << (theirs.isEmpty() ? ours : theirs);
    };
    row("connect", {{"type", 0}, {"nsp", "/"}}, "40");
    // Both forms name the namespace; the reference writes the comma even with nothing after it,
    // and each side reads the other's.
    row("connect admin", {{"type", 0}, {"nsp", "/admin"}}, "40/admin", "40/admin,");
    row("disconnect admin", {{"type", 1}, {"nsp", "/admin"}}, "41/admin", "41/admin,");
    // 4 is the Engine.IO message, 2 the event, 12 the ack id, and the JSON array follows directly.
    // The id ends at the first character that is not a digit.
    row("event with ack", {{"type", 2}, {"nsp", "/"}, {"id", 12}, {"data", QJsonArray{"x", 1}}}, R"(4212["x",1])");
    row("ping with ack 0", {{"type", 2}, {"nsp", "/"}, {"id", 0}, {"data", QJsonArray{"ping"}}}, R"(420["ping"])");
    row("join", {{"type", 2}, {"nsp", "/"}, {"data", QJsonArray{"join", QJsonObject{{"room", "organization_o1"}}}}},
        R"(42["join",{"room":"organization_o1"}])");
    // After a namespace the comma is needed to separate it from the ack id and the data.
    row("event in namespace", {{"type", 2}, {"nsp", "/admin"}, {"id", 3}, {"data", QJsonArray{"x"}}}, R"(42/admin,3["x"])");
    // The keys stand in alphabetical order because QJsonObject keeps them sorted; the expected
    // bytes have to follow that order. Characters outside ASCII are written as plain UTF-8, and
    // the slash is not escaped.
    row("nested values", {{"type", 2}, {"nsp", "/"},
                          {"data", QJsonArray{QString::fromUtf8("é"),
                                              QJsonObject{{"a", QString::fromUtf8("✓")}, {"f", 1.5}, {"n", QJsonValue::Null},
                                                          {"q", "\"\\/"}, {"v", QJsonArray{true, false, -7}}}}}},
        QByteArray("42[\"é\",{\"a\":\"✓\",\"f\":1.5,\"n\":null,\"q\":\"\\\"\\\\/\",\"v\":[true,false,-7]}]"));
    // An empty array is still data and has to be written, unlike a payload that is absent.
    row("empty ack", {{"type", 3}, {"nsp", "/"}, {"id", 5}, {"data", QJsonArray{}}}, "435[]");
    row("ack with reply", {{"type", 3}, {"nsp", "/"}, {"id", 42}, {"data", QJsonArray{QJsonObject{{"status", "ok"}}}}},
        R"(4342[{"status":"ok"}])");
    row("connect error", {{"type", 4}, {"nsp", "/"}, {"data", QJsonObject{{"message", "no"}}}}, R"(44{"message":"no"})");
    row("engine ping", {{"engine", "ping"}}, "2");
    row("engine ping probe", {{"engine", "ping"}, {"data", "probe"}}, "2probe");
    row("engine pong", {{"engine", "pong"}}, "3");
    row("engine pong probe", {{"engine", "pong"}, {"data", "probe"}}, "3probe");
    row("engine close", {{"engine", "close"}}, "1");
}

// Encode here, decode there; encode there, decode here.
void SarvoCodecReferenceTest::packetsAgree()
{
    QFETCH(QJsonObject, reference);
    QFETCH(QByteArray, ours);
    QFETCH(QByteArray, theirs);

    const SarvoEncodedPacket encoded = SarvoEngineCodec::encodePacket(packetOf(reference), 1000000);
    QCOMPARE(encoded.error, SarvoPacketError::NoError);
    QCOMPARE(encoded.bytes, ours);
    const QJsonObject decodedThere = ask({{"do", "decode"}, {"frames", QJsonArray{frameText(ours)}}});
    QVERIFY2(!decodedThere.contains("error"), qPrintable(decodedThere.value("error").toString()));
    // The codec's bytes, read by the reference parsers, must give back the very packet the row
    // started from.
    QCOMPARE(referenceDecoded(decodedThere), reference);

    // Engine.IO packets are passed under "engine", others under "packet". For a row without data,
    // the undefined value drops the "data" key from the object, so a bare ping stays bare.
    const QJsonObject command = reference.contains("engine")
        ? QJsonObject{{"do", "encode"}, {"engine", QJsonObject{{"type", reference.value("engine")}, {"data", reference.value("data")}}}}
        : QJsonObject{{"do", "encode"}, {"packet", reference}};
    const QJsonArray frames = ask(command).value("frames").toArray();
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames.first().toObject().value("text").toString().toUtf8(), theirs);
    // Decodes `theirs` rather than `ours`, so that the form with a trailing comma, such as
    // 40/admin, followed by nothing, is read here too. The second argument tells a text frame from
    // a binary one.
    const Packet decodedHere = SarvoEngineCodec::decodeFrame(theirs, false, 1000000);
    QCOMPARE(decodedHere.error, SarvoPacketError::NoError);
    QCOMPARE(referenceOf(decodedHere), reference);
}

// The reference parsers send attachments as a placeholder text frame and binary frames after it;
// the codec refuses both parts by their type, never reading a placeholder as data.
void SarvoCodecReferenceTest::binaryAttachmentsRefused()
{
    // An object with "$bin" stands for binary data given in hex, since JSON cannot hold raw bytes;
    // the script turns it into an attachment.
    const QJsonObject event{{"type", 2}, {"nsp", "/"}, {"data", QJsonArray{"x", QJsonObject{{"$bin", "010203"}}}}};
    const QJsonObject ack{{"type", 3}, {"nsp", "/admin"}, {"id", 4}, {"data", QJsonArray{QJsonObject{{"$bin", "ff00"}}}}};
    // In 451- the 4 is the message, 5 an event with binary data and 1 the number of attachments.
    // 461-/admin,4 is the ack counterpart, with namespace and ack id in their usual places.
    const QList<QPair<QJsonObject, QByteArray>> cases = {
        {event, R"(451-["x",{"_placeholder":true,"num":0}])"}, {ack, R"(461-/admin,4[{"_placeholder":true,"num":0}])"}};
    for (const auto &[packet, text] : cases) {
        const QJsonArray frames = ask({{"do", "encode"}, {"packet", packet}}).value("frames").toArray();
        QCOMPARE(frames.size(), 2);
        QCOMPARE(frames.at(0).toObject().value("text").toString().toUtf8(), text);
        // The attachment travels whole: the reference parsers read both frames back into the packet.
        const QJsonObject back = ask({{"do", "decode"}, {"frames", frames}});
        QCOMPARE(back.value("packets").toArray().first().toObject().value("data"), packet.value("data"));

        const Packet placeholder = SarvoEngineCodec::decodeFrame(text, false, 1000000);
        // The digits 5 and 6 are refused before the JSON counts for anything, although the text
        // after them is well formed.
        QCOMPARE(placeholder.error, SarvoPacketError::UnknownPacketType);
        QCOMPARE(placeholder.errorMessage, QStringLiteral("Unknown Socket.IO packet type"));
        // The second frame comes back as hex and is turned into its raw bytes, then decoded as a
        // binary frame.
        const QByteArray attachment = QByteArray::fromHex(frames.at(1).toObject().value("hex").toString().toLatin1());
        QCOMPARE(SarvoEngineCodec::decodeFrame(attachment, true, 1000000).error, SarvoPacketError::BinaryUnsupported);
    }
}

void SarvoCodecReferenceTest::malformedFrames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("error");

    const int invalid = int(SarvoPacketError::InvalidPacket);
    // The reference reads the rest as the namespace's name, and finds no event data.
    QTest::newRow("namespace without comma") << QByteArray(R"(42/admin["x"])") << invalid;
    // The JSON parses, but an event needs a name as its first element, so this is an invalid
    // packet and not a JSON error.
    QTest::newRow("event without name") << QByteArray("42[]") << invalid;
    QTest::newRow("event object") << QByteArray(R"(42{"a":1})") << invalid;
    // Nothing follows the type, so there is no JSON to parse at all; 42[] above fails one step
    // later.
    QTest::newRow("event alone") << QByteArray("42") << int(SarvoPacketError::JsonParseError);
    QTest::newRow("connect error array") << QByteArray("44[]") << invalid;
    QTest::newRow("truncated json") << QByteArray(R"(42["x",{"a":)") << int(SarvoPacketError::JsonParseError);
    QTest::newRow("empty") << QByteArray() << int(SarvoPacketError::EmptyPacket);
    QTest::newRow("unknown engine type") << QByteArray("7") << int(SarvoPacketError::UnknownPacketType);
}

// Frames the codec refuses hold no event for the reference parsers either.
void SarvoCodecReferenceTest::malformedFrames()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, error);

    // The errors are compared as int because the data column holds them that way.
    QCOMPARE(int(SarvoEngineCodec::decodeFrame(frame, false, 1000000).error), error);
    const QJsonObject there = ask({{"do", "decode"}, {"frames", QJsonArray{frameText(frame)}}});
    // The reference parsers may refuse the frame or read it as a packet without data; both are
    // accepted. An answer without packets gives an empty object here and passes too.
    if (!there.contains("error")) {
        const QJsonObject packet = there.value("packets").toArray().first().toObject();
        QVERIFY2(!packet.contains("data"), qPrintable(QJsonDocument(packet).toJson(QJsonDocument::Compact)));
    }
}

OBK_REGISTER_TEST(SarvoCodecReferenceTest);
#include "SarvoCodecReferenceTest.moc"
