/*
 * Packs frames on one channel, turns them into bytes and feeds them to the one-byte parser and the
 * buffer parser on two other channels, which must agree. The library keeps sequence counter, parse
 * state, receive buffer and signing pointers per channel, so the channels are reset around each
 * test. The message table is checked on its own, against entries computed from the XML definitions
 * and against a few fixed values. Signing tests install keys on the channels first and then watch
 * which frames are accepted.
 */
#include "MAVLinkTestSupport.h"
#include "common/OBKTestMain.h"

#include "MAVLink/MAVLinkText.h"
#include "MAVLinkLib.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QRandomGenerator>
#include <QtCore/QXmlStreamReader>
#include <QtTest/QTest>

#include <algorithm>
#include <thread>
#include <vector>

// The frame codec: its message table against the definitions, the parser's edge cases, the
// buffer parser against the one-byte parser, signing checks, and the sequence counter.
class MAVLinkCodecTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void messageTableMatchesDefinitions();
    void entriesOfKnownMessages_data();
    void entriesOfKnownMessages();
    void crcTableMatchesBitwiseCrc();
    void heartbeatTrailingZerosTrimmedAndRefilled();
    void charFieldsKeepEveryByte();
    void textInCharFields();
    void unknownMessageIdIsBadCrc();
    void badCrcFrameEndingInStartByteStartsNextFrame_data();
    void badCrcFrameEndingInStartByteStartsNextFrame();
    void unknownIncompatibilityFlagDropsFrame();
    void channelSixteenHasNoStatus();
    void sequenceNumbersWrap();
    void sequenceCounterIsSafeAcrossThreads();
    void signatureChecks();
    void unsignedFramesOnSigningChannel_data();
    void unsignedFramesOnSigningChannel();
    void bufferParserMatchesByteParser_data();
    void bufferParserMatchesByteParser();
    void byteReportsMatchFrameParser_data();
    void byteReportsMatchFrameParser();

private:
    // Three separate channels: the two parsers must not share parse state, and packing must not
    // disturb either of them. Each index has to be below 16, the number of channels that have a
    // status.
    static constexpr uint8_t byteChannel = MAVLINK_COMM_9;
    static constexpr uint8_t bufferChannel = MAVLINK_COMM_10;
    static constexpr uint8_t sendChannel = MAVLINK_COMM_11;

    // What the definitions say about one message, to be compared field by field with the library's
    // table entry. An offset of 0 is ambiguous by itself: the flags tell whether the message has
    // that target field at all.
    struct DerivedEntry {
        QString name;
        uint8_t crcExtra = 0;
        uint8_t minLength = 0;
        uint8_t maxLength = 0;
        uint8_t flags = 0;
        uint8_t targetSystemOffset = 0;
        uint8_t targetComponentOffset = 0;
    };

    // On failure writes *error and returns an empty map; on success leaves *error as it was. The
    // pointer must not be null.
    static QMap<uint32_t, DerivedEntry> deriveFromDefinitions(QString *error);
    static QByteArray heartbeatFrame(uint8_t chan, uint8_t seq);
    static QList<mavlink_message_t> parseBytes(uint8_t chan, const QByteArray &bytes);
};

namespace MAVLinkCodecTestData {

// Feeds one byte per call to crc_accumulate, as a reference for crc_calculate, which takes the
// whole block. Empty input gives the start value X25_INIT_CRC.
uint16_t bitwiseCrc(const QByteArray &bytes)
{
    uint16_t crc = X25_INIT_CRC;
    for (char c : bytes) {
        crc_accumulate(uint8_t(c), &crc);
    }
    return crc;
}

// Accepts RADIO_STATUS unsigned, as a link does once signing is established.
bool acceptRadioStatus(const mavlink_status_t *, uint32_t msgid)
{
    return msgid == MAVLINK_MSG_ID_RADIO_STATUS;
}

// Fills all 32 key bytes from the seed, wrapping at 256: seed 3 gives 3, 10, 17 and so on. Two
// ends filled with the same seed share a key, which is how the tests make signatures match.
void fillKey(mavlink_signing_t &signing, uint8_t seed)
{
    for (int n = 0; n < 32; ++n) {
        signing.secret_key[n] = uint8_t(seed + n * 7);
    }
}

} // namespace MAVLinkCodecTestData

// Qt Test runs this before each test function and each data row, but not before a _data function,
// which sees the channels as the last cleanup() left them.
void MAVLinkCodecTest::init()
{
    for (uint8_t chan : {byteChannel, bufferChannel, sendChannel}) {
        MAVLinkTestSupport::resetChannel(chan);
    }
}

// Runs also when a failed check has left the test early. The signing tests give the channels
// pointers to their local variables, which end with the test, so the reset cannot wait for the
// next init().
void MAVLinkCodecTest::cleanup()
{
    init();
}

// Sets the channel's counter first, so that the frame carries exactly the given sequence number;
// packing then moves the counter on. The frame follows the channel's protocol version and is
// signed if the channel has outgoing signing installed. An unsigned MAVLink 2 frame has 21 bytes:
// 10 header, 9 payload and 2 CRC. The channel must have a status, since the pointer is used
// unchecked.
QByteArray MAVLinkCodecTest::heartbeatFrame(uint8_t chan, uint8_t seq)
{
    mavlink_get_channel_status(chan)->current_tx_seq = seq;
    mavlink_message_t msg;
    mavlink_msg_heartbeat_pack_chan(1, 1, chan, &msg, MAV_TYPE_QUADROTOR, MAV_AUTOPILOT_PX4, 0x51, 0x10000,
                                    MAV_STATE_ACTIVE);
    return MAVLinkTestSupport::frameBytes(msg);
}

// Collects good frames only; a dropped frame leaves no trace in the result. The parse state stays
// in the channel, so a frame begun in one call can end in the next.
QList<mavlink_message_t> MAVLinkCodecTest::parseBytes(uint8_t chan, const QByteArray &bytes)
{
    QList<mavlink_message_t> messages;
    mavlink_message_t msg;
    mavlink_status_t status;
    for (char c : bytes) {
        if (mavlink_parse_char(chan, uint8_t(c), &msg, &status) == MAVLINK_FRAMING_OK) {
            messages.append(msg);
        }
    }
    return messages;
}

// Reads the definitions the way the standard describes them, independently of the generator:
// wire order by type size (stable), extensions last, CRC extra over name and base fields.
QMap<uint32_t, MAVLinkCodecTest::DerivedEntry> MAVLinkCodecTest::deriveFromDefinitions(QString *error)
{
    const QDir folder(QStringLiteral(OBK_MAVLINK_DEFINITIONS_DIR));
    // Files still to read. Each include found below is appended, so the loop follows the whole
    // include tree from all.xml.
    QStringList pending{QStringLiteral("all.xml")};
    QStringList loaded;
    QMap<uint32_t, DerivedEntry> entries;
    // Size of one element on the wire. An unknown type would count as 0 bytes and show up as wrong
    // lengths in the comparison.
    const QHash<QString, int> sizes{{"char", 1},     {"int8_t", 1},   {"uint8_t", 1},  {"int16_t", 2},
                                    {"uint16_t", 2}, {"int32_t", 4},  {"uint32_t", 4}, {"float", 4},
                                    {"int64_t", 8},  {"uint64_t", 8}, {"double", 8},   {"uint8_t_mavlink_version", 1}};
    struct Field {
        QString type;
        QString name;
        int arrayLength;
        int size;
        bool extension;
    };
    while (!pending.isEmpty()) {
        const QString file = pending.takeFirst();
        // Several files may include the same one. Reading each once also ends the loop if includes
        // form a circle.
        if (loaded.contains(file)) {
            continue;
        }
        loaded.append(file);
        QFile xml(folder.filePath(file));
        if (!xml.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1").arg(xml.fileName());
            return {};
        }
        QXmlStreamReader reader(&xml);
        QString messageName;
        uint32_t messageId = 0;
        QList<Field> fields;
        bool inExtensions = false;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement()) {
                const auto name = reader.name();
                if (name == QLatin1String("include")) {
                    pending.append(reader.readElementText().trimmed());
                } else if (name == QLatin1String("message")) {
                    messageName = reader.attributes().value("name").toString();
                    messageId = reader.attributes().value("id").toUInt();
                    fields.clear();
                    inExtensions = false;
                } else if (name == QLatin1String("extensions")) {
                    // An empty marker element: the fields after it, up to the end of the message,
                    // are extensions.
                    inExtensions = true;
                } else if (name == QLatin1String("field") && !messageName.isEmpty()) {
                    QString type = reader.attributes().value("type").toString();
                    int arrayLength = 0;
                    // For "char[50]" the part after the bracket is "50]", which loses its last
                    // character and gives 50, and the type becomes "char". A plain field keeps
                    // length 0, which sets it apart from an array of one element when the CRC is
                    // built.
                    const qsizetype bracket = type.indexOf('[');
                    if (bracket > 0) {
                        arrayLength = type.mid(bracket + 1).chopped(1).toInt();
                        type = type.left(bracket);
                    }
                    // The stored size is that of the whole array, for the offsets; the sort below
                    // looks up the element size instead.
                    fields.append({type, reader.attributes().value("name").toString(), arrayLength,
                                   sizes.value(type) * std::max(1, arrayLength), inExtensions});
                }
            } else if (reader.isEndElement() && reader.name() == QLatin1String("message")) {
                QList<Field> base;
                QList<Field> extensions;
                for (const Field &field : std::as_const(fields)) {
                    (field.extension ? extensions : base).append(field);
                }
                // Larger elements go first, by element and not by array size: char[50] sorts with
                // the one-byte types. The sort must be stable, because fields of equal size keep
                // their order from the definitions, and both offsets and CRC depend on it.
                std::stable_sort(base.begin(), base.end(), [&](const Field &a, const Field &b) {
                    return sizes.value(a.type) > sizes.value(b.type);
                });
                DerivedEntry entry;
                entry.name = messageName;
                uint16_t crc = X25_INIT_CRC;
                const auto accumulate = [&crc](const QByteArray &bytes) {
                    for (char c : bytes) {
                        crc_accumulate(uint8_t(c), &crc);
                    }
                };
                // The CRC runs over text with a space after each word. For HEARTBEAT it starts
                // "HEARTBEAT uint32_t custom_mode uint8_t type ", in wire order, not in the order
                // of the XML.
                accumulate(messageName.toLatin1() + ' ');
                int offset = 0;
                for (const Field &field : std::as_const(base)) {
                    // This special type marks the version field; on the wire and in the CRC it is
                    // a plain uint8_t.
                    const QString type = field.type == QLatin1String("uint8_t_mavlink_version") ? "uint8_t" : field.type;
                    accumulate(type.toLatin1() + ' ');
                    accumulate(field.name.toLatin1() + ' ');
                    // The array length goes in as one raw byte, not as digits, and only for
                    // arrays.
                    if (field.arrayLength) {
                        crc_accumulate(uint8_t(field.arrayLength), &crc);
                    }
                }
                QHash<QString, int> offsets;
                // Base fields come first, so minLength ends at the last of them and maxLength
                // after the extensions. STATUSTEXT has 1 + 50 base bytes and 2 + 1 extension
                // bytes, hence 51 and 54.
                for (const Field &field : base + extensions) {
                    offsets.insert(field.name, offset);
                    offset += field.size;
                    if (!field.extension) {
                        entry.minLength = uint8_t(offset);
                    }
                }
                // The target system is `target_system`, or plain `target` where there is none.
                const QString systemField = offsets.contains(QStringLiteral("target_system"))
                                                ? QStringLiteral("target_system")
                                                : QStringLiteral("target");
                // Offsets are those of the wire order. In COMMAND_LONG seven floats take 28 bytes
                // and the command 2, so target_system is at 30 and target_component at 31.
                if (offsets.contains(systemField)) {
                    entry.flags |= MAV_MSG_ENTRY_FLAG_HAVE_TARGET_SYSTEM;
                    entry.targetSystemOffset = uint8_t(offsets.value(systemField));
                }
                if (offsets.contains(QStringLiteral("target_component"))) {
                    entry.flags |= MAV_MSG_ENTRY_FLAG_HAVE_TARGET_COMPONENT;
                    entry.targetComponentOffset = uint8_t(offsets.value(QStringLiteral("target_component")));
                }
                entry.maxLength = uint8_t(offset);
                // Folds 16 bits into 8 by combining both halves with exclusive or: 0x1234 gives
                // 0x12 ^ 0x34 = 0x26.
                entry.crcExtra = uint8_t((crc & 0xFF) ^ (crc >> 8));
                entries.insert(messageId, entry);
                // An empty name means being outside a message, where field elements are skipped.
                messageName.clear();
            }
        }
        // Malformed XML also ends the reading loop, so only this check tells a broken file from
        // one read to its end.
        if (reader.hasError()) {
            *error = QStringLiteral("%1: %2").arg(file, reader.errorString());
            return {};
        }
    }
    return entries;
}

// Equal counts, strictly rising ids and a derived entry for each id together prove that table and
// definitions hold the same set of messages, with none missing on either side. A change of the
// definitions that adds messages needs both counts updated.
void MAVLinkCodecTest::messageTableMatchesDefinitions()
{
    QString error;
    const QMap<uint32_t, DerivedEntry> derived = deriveFromDefinitions(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(derived.size(), 391);

    size_t count = 0;
    const mavlink_msg_entry_t *table = mavlink_msg_entries(&count);
    QCOMPARE(count, size_t(391));
    for (size_t n = 0; n < count; ++n) {
        const mavlink_msg_entry_t &entry = table[n];
        if (n > 0) {
            // Strictly rising, so this rules out duplicate ids as well as wrong order.
            QVERIFY(table[n - 1].msgid < entry.msgid);
        }
        QVERIFY2(derived.contains(entry.msgid), qPrintable(QString::number(entry.msgid)));
        // Indexing a const QMap returns a copy; binding it to a const reference keeps that copy
        // alive to the end of the loop body.
        const DerivedEntry &expected = derived[entry.msgid];
        const QString what = QStringLiteral("%1 (%2)").arg(expected.name).arg(entry.msgid);
        QVERIFY2(entry.crc_extra == expected.crcExtra, qPrintable(what));
        QVERIFY2(entry.min_msg_len == expected.minLength, qPrintable(what));
        QVERIFY2(entry.max_msg_len == expected.maxLength, qPrintable(what));
        QVERIFY2(entry.flags == expected.flags, qPrintable(what));
        QVERIFY2(entry.target_system_ofs == expected.targetSystemOffset, qPrintable(what));
        QVERIFY2(entry.target_component_ofs == expected.targetComponentOffset, qPrintable(what));
        // Compares addresses: the lookup must return the table's own entry, not an equal one.
        QCOMPARE(mavlink_get_msg_entry(entry.msgid), &entry);
    }
    // Ids without an entry give null, tried with a small number and with the largest id that fits
    // 24 bits.
    QCOMPARE(mavlink_get_msg_entry(442), nullptr);
    QCOMPARE(mavlink_get_msg_entry(0xFFFFFF), nullptr);
}

// Fixed values, independent of both the table and the XML reader above, which could otherwise
// agree on a shared mistake. In the flags column 1 means a target system only and 3 means a target
// system and a target component.
void MAVLinkCodecTest::entriesOfKnownMessages_data()
{
    QTest::addColumn<uint>("msgid");
    QTest::addColumn<int>("crcExtra");
    QTest::addColumn<int>("minLength");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("targetSystemOffset");
    QTest::addColumn<int>("targetComponentOffset");
    QTest::newRow("HEARTBEAT") << uint(MAVLINK_MSG_ID_HEARTBEAT) << 50 << 9 << 9 << 0 << 0 << 0;
    QTest::newRow("RADIO_STATUS") << uint(MAVLINK_MSG_ID_RADIO_STATUS) << 185 << 9 << 9 << 0 << 0 << 0;
    QTest::newRow("STATUSTEXT") << uint(MAVLINK_MSG_ID_STATUSTEXT) << 83 << 51 << 54 << 0 << 0 << 0;
    // The 8-byte timestamp comes first, so the two target bytes follow at 8 and 9, and the 32-byte
    // key brings the length to 42.
    QTest::newRow("SETUP_SIGNING") << uint(MAVLINK_MSG_ID_SETUP_SIGNING) << 71 << 42 << 42 << 3 << 8 << 9;
    QTest::newRow("COMMAND_LONG") << uint(MAVLINK_MSG_ID_COMMAND_LONG) << 152 << 33 << 33 << 3 << 30 << 31;
    // Its target system is a field called `target`; no target component.
    QTest::newRow("MANUAL_CONTROL") << uint(MAVLINK_MSG_ID_MANUAL_CONTROL) << 243 << 11 << 30 << 1 << 10 << 0;
    // Work-in-progress messages are part of the set.
    QTest::newRow("PARAM_ERROR") << uint(MAVLINK_MSG_ID_PARAM_ERROR) << 209 << 21 << 21 << 3 << 2 << 3;
}

void MAVLinkCodecTest::entriesOfKnownMessages()
{
    QFETCH(uint, msgid);
    const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(msgid);
    QVERIFY(entry);
    // QTEST compares with the column of that name in the current row.
    QTEST(int(entry->crc_extra), "crcExtra");
    QTEST(int(entry->min_msg_len), "minLength");
    QTEST(int(entry->max_msg_len), "maxLength");
    QTEST(int(entry->flags), "flags");
    QTEST(int(entry->target_system_ofs), "targetSystemOffset");
    QTEST(int(entry->target_component_ofs), "targetComponentOffset");
}

void MAVLinkCodecTest::crcTableMatchesBitwiseCrc()
{
    // A fixed seed makes the bytes the same in each run, so a failure can be repeated.
    QRandomGenerator random(7);
    // The step is 1 up to length 16 and then grows with the length. All short blocks are covered,
    // the empty one included, and longer ones are sampled.
    for (int length = 0; length < 300; length += 1 + length / 16) {
        QByteArray bytes(length, Qt::Uninitialized);
        for (char &c : bytes) {
            c = char(random.bounded(256));
        }
        QCOMPARE(crc_calculate(reinterpret_cast<const uint8_t *>(bytes.constData()), uint16_t(length)),
                 MAVLinkCodecTestData::bitwiseCrc(bytes));
    }
}

void MAVLinkCodecTest::heartbeatTrailingZerosTrimmedAndRefilled()
{
    // A HEARTBEAT whose last payload bytes are zero (mavlink_version and system_status 0, as an
    // older sender writes it): the frame carries 6 payload bytes, the receiver has all 9.
    mavlink_message_t msg{};
    mavlink_heartbeat_t heartbeat{};
    heartbeat.custom_mode = 0x11223344;
    heartbeat.type = MAV_TYPE_FIXED_WING;
    heartbeat.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
    // The struct's memory is used as the payload, so its layout must be that of the wire. The
    // payload is built by hand because the pack function takes no mavlink_version argument.
    memcpy(_MAV_PAYLOAD_NON_CONST(&msg), &heartbeat, sizeof(heartbeat));
    msg.msgid = MAVLINK_MSG_ID_HEARTBEAT;
    // Trailing zeros are cut here. Of the 9 bytes, custom_mode takes 4 and type and autopilot one
    // each; the remaining three are zero, which leaves 6. The return value is the full frame
    // length, with 10 header and 2 CRC bytes added.
    const uint16_t length = mavlink_finalize_message_chan(&msg, 255, 190, sendChannel, MAVLINK_MSG_ID_HEARTBEAT_MIN_LEN,
                                                          MAVLINK_MSG_ID_HEARTBEAT_LEN, MAVLINK_MSG_ID_HEARTBEAT_CRC);
    QCOMPARE(msg.len, uint8_t(6));
    const QByteArray frame = MAVLinkTestSupport::frameBytes(msg);
    QCOMPARE(frame.size(), int(length));
    QCOMPARE(frame.size(), 6 + 12);

    // Leave stale bytes in the receive buffer: the zero fill must overwrite them.
    memset(_MAV_PAYLOAD_NON_CONST(mavlink_get_channel_buffer(byteChannel)), 0xEE, MAVLINK_MAX_PAYLOAD_LEN);
    memset(_MAV_PAYLOAD_NON_CONST(mavlink_get_channel_buffer(bufferChannel)), 0xEE, MAVLINK_MAX_PAYLOAD_LEN);
    for (const QList<mavlink_message_t> &received : {parseBytes(byteChannel, frame), MAVLinkTestSupport::parseBuffer(bufferChannel, frame)}) {
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().len, uint8_t(6));
        mavlink_heartbeat_t decoded;
        // Filled with a pattern that is not zero, so a field that decoding does not write would
        // fail the comparison.
        memset(&decoded, 0xEE, sizeof(decoded));
        mavlink_msg_heartbeat_decode(&received.first(), &decoded);
        QCOMPARE(memcmp(&decoded, &heartbeat, sizeof(heartbeat)), 0);
        QCOMPARE(mavlink_msg_heartbeat_get_mavlink_version(&received.first()), uint8_t(0));
        QCOMPARE(mavlink_msg_heartbeat_get_system_status(&received.first()), uint8_t(0));
    }

    // An all-zero payload keeps one byte.
    mavlink_message_t empty{};
    empty.msgid = MAVLINK_MSG_ID_HEARTBEAT;
    // The message is zero throughout its payload, yet 9 bytes shrink to 1 and not to 0, and the
    // frame must still parse.
    mavlink_finalize_message_chan(&empty, 1, 1, sendChannel, 9, 9, MAVLINK_MSG_ID_HEARTBEAT_CRC);
    QCOMPARE(empty.len, uint8_t(1));
    QCOMPARE(MAVLinkTestSupport::parseBuffer(bufferChannel, MAVLinkTestSupport::frameBytes(empty)).size(), 1);
}

void MAVLinkCodecTest::charFieldsKeepEveryByte()
{
    // A binary PARAM_EXT value: int32 256 is 00 01 00 00, a NUL first.
    char name[16];
    MAVLinkText::write(name, "OBK_INT_PARAM");
    // The remaining 124 bytes are zero. Code that treated the field as text would stop at the
    // first byte and lose the 1 behind it.
    char value[128] = {0, 1, 0, 0};
    mavlink_message_t msg;
    mavlink_msg_param_ext_set_pack_chan(1, 1, sendChannel, &msg, 1, 1, name, value, MAV_PARAM_EXT_TYPE_INT32);
    const QByteArray frame = MAVLinkTestSupport::frameBytes(msg);
    // Checks the packed message itself and the results of both parsers, so a failure tells packing
    // from parsing.
    for (const QList<mavlink_message_t> &received : {QList<mavlink_message_t>{msg}, parseBytes(byteChannel, frame),
                                                     MAVLinkTestSupport::parseBuffer(bufferChannel, frame)}) {
        QCOMPARE(received.size(), 1);
        mavlink_param_ext_set_t decoded;
        mavlink_msg_param_ext_set_decode(&received.first(), &decoded);
        // The length is passed explicitly here, because a QByteArray built from the pointer alone
        // would end at the first NUL.
        QCOMPARE(QByteArray(decoded.param_value, 128), QByteArray(value, 128));
        QCOMPARE(QByteArray(decoded.param_id, 16), QByteArray(name, 16));
        char got[128];
        mavlink_msg_param_ext_set_get_param_value(&received.first(), got);
        QCOMPARE(QByteArray(got, 128), QByteArray(value, 128));
    }

    // Bytes after a NUL in a text field go out as they are: the whole field is the sender's.
    char text[50];
    memset(text, 'X', sizeof(text));
    // Seven bytes: the six letters and the NUL. The X bytes from index 7 on must survive packing.
    memcpy(text, "PreArm", 7);
    mavlink_msg_statustext_pack_chan(1, 1, sendChannel, &msg, MAV_SEVERITY_CRITICAL, text, 0, 0);
    mavlink_statustext_t decoded;
    mavlink_msg_statustext_decode(&msg, &decoded);
    QCOMPARE(QByteArray(decoded.text, sizeof(decoded.text)), QByteArray(text, sizeof(text)));

    // A name that fills its field is taken whole, without a terminating NUL.
    mavlink_msg_param_set_pack_chan(1, 1, sendChannel, &msg, 1, 1, "ABCDEFGHIJKLMNOPQRS", 1.0f, MAV_PARAM_TYPE_REAL32);
    char fullName[16];
    mavlink_msg_param_set_get_param_id(&msg, fullName);
    QCOMPARE(QByteArray(fullName, 16), QByteArray("ABCDEFGHIJKLMNOP"));
}

void MAVLinkCodecTest::textInCharFields()
{
    // Read: up to the first NUL, or the whole field when it has none; never past it.
    const char padded[8] = {'P', 'r', 'e', 0, 'X', 'X', 'X', 'X'};
    QCOMPARE(MAVLinkText::read(padded), QStringLiteral("Pre"));
    // One byte longer than the length passed to read(), and filled with Z throughout: reading one
    // too far would give 17 letters and not 16.
    char full[17];
    memset(full, 'Z', sizeof(full));
    QCOMPARE(MAVLinkText::read(full, 16), QString(16, u'Z'));

    // Write: zero after the text, and a long text cut at the field's length.
    char field[8];
    // Old content that the write has to replace with zeros behind the text.
    memset(field, 'X', sizeof(field));
    MAVLinkText::write(field, "Arm");
    QCOMPARE(QByteArray(field, 8), QByteArray("Arm\0\0\0\0\0", 8));
    MAVLinkText::write(field, "LONGER THAN EIGHT");
    QCOMPARE(QByteArray(field, 8), QByteArray("LONGER T"));
    QCOMPARE(MAVLinkText::read(field), QStringLiteral("LONGER T"));
}

void MAVLinkCodecTest::unknownMessageIdIsBadCrc()
{
    // Framed exactly like a known message, with a CRC finished with no extra byte, as a sender
    // of a message outside the set would: still refused.
    mavlink_message_t msg{};
    msg.msgid = 9999;
    _MAV_PAYLOAD_NON_CONST(&msg)[0] = 42;
    // The last argument is the extra CRC byte, here 0. A receiver without an entry for the id has
    // no extra byte to check the frame with.
    mavlink_finalize_message_chan(&msg, 1, 1, sendChannel, 1, 1, 0);
    // The heartbeat behind the refused frame shows that the parser finds the next frame without
    // help.
    const QByteArray frame = MAVLinkTestSupport::frameBytes(msg) + heartbeatFrame(sendChannel, 3);

    QCOMPARE(parseBytes(byteChannel, frame).size(), 1);
    int bad = 0;
    const QList<mavlink_message_t> messages = MAVLinkTestSupport::parseBuffer(bufferChannel, frame, &bad);
    QCOMPARE(bad, 1);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().msgid, MAVLINK_MSG_ID_HEARTBEAT);

    mavlink_message_t out;
    uint8_t last = MAVLINK_FRAMING_INCOMPLETE;
    MAVLinkTestSupport::resetChannel(byteChannel);
    // Leaves out the 21 bytes of the heartbeat, so the last result belongs to the final CRC byte
    // of the unknown frame. mavlink_frame_char returns the bad CRC itself, where parseBytes() sees
    // just a missing message.
    for (char c : frame.left(frame.size() - 21)) {
        last = mavlink_frame_char(byteChannel, uint8_t(c), &out, nullptr);
    }
    QCOMPARE(last, uint8_t(MAVLINK_FRAMING_BAD_CRC));
}

void MAVLinkCodecTest::badCrcFrameEndingInStartByteStartsNextFrame_data()
{
    QTest::addColumn<bool>("buffered");
    QTest::newRow("one byte at a time") << false;
    QTest::newRow("buffer") << true;
}

void MAVLinkCodecTest::badCrcFrameEndingInStartByteStartsNextFrame()
{
    QFETCH(bool, buffered);
    // A frame whose last byte (the CRC's high byte) has been replaced by 253, followed by a
    // frame that lost its own start byte: the bad frame's last byte starts the next one.
    QByteArray bad = heartbeatFrame(sendChannel, 1);
    // If the CRC's high byte already were 253, replacing it would leave the frame good and test
    // nothing.
    QVERIFY(uint8_t(bad.back()) != MAVLINK_STX);
    bad.back() = char(MAVLINK_STX);
    const QByteArray next = heartbeatFrame(sendChannel, 2);
    // Without its first byte the second frame can only be found if the bad frame's last byte is
    // taken as its start.
    const QByteArray stream = bad + next.mid(1);

    const uint8_t chan = buffered ? bufferChannel : byteChannel;
    const QList<mavlink_message_t> messages = buffered ? MAVLinkTestSupport::parseBuffer(chan, stream) : parseBytes(chan, stream);
    QCOMPARE(messages.size(), 1);
    // Sequence number 2 identifies the second frame; the bad one carried 1.
    QCOMPARE(messages.first().seq, uint8_t(2));
    // The parser is back between frames, so no byte of the stream was left over as the start of
    // another frame.
    QCOMPARE(mavlink_get_channel_status(chan)->parse_state, MAVLINK_PARSE_STATE_IDLE);
}

void MAVLinkCodecTest::unknownIncompatibilityFlagDropsFrame()
{
    QByteArray frame = heartbeatFrame(sendChannel, 5);
    // Byte 2 of a MAVLink 2 frame holds the incompatibility flags. 0x02 is not the signing flag,
    // and a receiver must not interpret a frame with a flag it does not know.
    frame[2] = char(0x02);
    const QByteArray stream = frame + heartbeatFrame(sendChannel, 6);
    for (const QList<mavlink_message_t> &received : {parseBytes(byteChannel, stream), MAVLinkTestSupport::parseBuffer(bufferChannel, stream)}) {
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().seq, uint8_t(6));
    }
}

// Channels 0 to 15 have a status. For 16 the lookup warns and returns null, and the functions
// built on it must cope with that.
void MAVLinkCodecTest::channelSixteenHasNoStatus()
{
    const char *warning = "struct __mavlink_status *__cdecl mavlink_get_channel_status(unsigned char) Invalid Channel Number: 16";
    // Covers one occurrence of exactly this text, so it is repeated before each call that warns. A
    // warning that fails to come would fail the test too.
    QTest::ignoreMessage(QtWarningMsg, warning);
    QCOMPARE(mavlink_get_channel_status(16), nullptr);
    QCOMPARE(mavlink_get_channel_status(15), mavlink_get_channel_status(MAVLINK_COMM_15));
    QVERIFY(mavlink_get_channel_status(15) != nullptr);

    // Packing or parsing on a channel without status neither crashes nor produces a frame.
    QTest::ignoreMessage(QtWarningMsg, warning);
    mavlink_message_t msg{};
    // A length of 0 means that no frame was made.
    QCOMPARE(mavlink_msg_heartbeat_pack_chan(1, 1, 16, &msg, 1, 1, 1, 1, 1), uint16_t(0));
    QTest::ignoreMessage(QtWarningMsg, warning);
    QCOMPARE(mavlink_parse_char(16, MAVLINK_STX, &msg, nullptr), uint8_t(MAVLINK_FRAMING_INCOMPLETE));
}

void MAVLinkCodecTest::sequenceNumbersWrap()
{
    // Starting at 254 makes three messages cross the 8-bit limit: 254, 255, 0.
    mavlink_get_channel_status(sendChannel)->current_tx_seq = 254;
    QList<int> seqs;
    for (int n = 0; n < 3; ++n) {
        mavlink_message_t msg;
        mavlink_msg_system_time_pack_chan(255, 190, sendChannel, &msg, 1, 2);
        seqs.append(msg.seq);
    }
    QCOMPARE(seqs, QList<int>({254, 255, 0}));
    // The counter holds the number of the next frame, so after 0 it stands at 1.
    QCOMPARE(mavlink_get_channel_status(sendChannel)->current_tx_seq, uint8_t(1));
}

void MAVLinkCodecTest::sequenceCounterIsSafeAcrossThreads()
{
    // The main thread and a sender thread (the joystick) finalise on one channel: every
    // sequence number is handed out exactly once per round.
    constexpr int perThread = 256 * 200;
    std::vector<int> counts(256, 0);
    std::vector<uint8_t> first(perThread);
    std::vector<uint8_t> second(perThread);
    // Each thread has its own message and its own vector; only the channel's counter is shared.
    const auto send = [](std::vector<uint8_t> *seqs) {
        mavlink_message_t msg;
        for (uint8_t &seq : *seqs) {
            mavlink_msg_manual_control_pack_chan(255, 190, sendChannel, &msg, 1, 0, 0, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                 0, 0, 0);
            seq = msg.seq;
        }
    };
    std::thread other(send, &second);
    send(&first);
    // The second vector may be read only after the thread has ended.
    other.join();
    for (uint8_t seq : first) {
        counts[seq]++;
    }
    for (uint8_t seq : second) {
        counts[seq]++;
    }
    // Minimum and maximum both being 400 means that all 256 counts are. A number given out twice
    // or skipped would move at least one of them.
    QCOMPARE(*std::min_element(counts.begin(), counts.end()), 400);
    QCOMPARE(*std::max_element(counts.begin(), counts.end()), 400);
}

// The steps build on each other: sender timestamp, receiver timestamp and stream table carry over
// from one to the next, so their order matters.
void MAVLinkCodecTest::signatureChecks()
{
    // A sender channel signs; the receiving channel has the same key and its own stream table.
    mavlink_signing_t sender;
    sender.flags = MAVLINK_SIGNING_FLAG_SIGN_OUTGOING;
    sender.link_id = 1;
    sender.timestamp = 500000000;
    MAVLinkCodecTestData::fillKey(sender, 3);
    mavlink_signing_streams_t senderStreams{};
    // The channel keeps pointers to these local objects, so later changes to sender, such as a new
    // link id, act on the next frame.
    mavlink_set_channel_signing(sendChannel, &sender, &senderStreams);

    mavlink_signing_t receiver;
    MAVLinkCodecTestData::fillKey(receiver, 3);
    receiver.timestamp = 500000000;
    mavlink_signing_streams_t streams{};
    mavlink_set_channel_signing(bufferChannel, &receiver, &streams);

    const QByteArray first = heartbeatFrame(sendChannel, 1);
    QCOMPARE(uint8_t(first[2]) & MAVLINK_IFLAG_SIGNED, int(MAVLINK_IFLAG_SIGNED));
    // Signing a frame moves the sender's timestamp on by one, so no two frames of a stream carry
    // the same one.
    QCOMPARE(sender.timestamp, uint64_t(500000001));
    QCOMPARE(MAVLinkTestSupport::parseBuffer(bufferChannel, first).size(), 1);
    QCOMPARE(receiver.last_status, MAVLINK_SIGNING_STATUS_OK);
    // The first accepted frame of a link enters it in the stream table.
    QCOMPARE(streams.count, uint16_t(1));

    // The same frame again is a replay.
    int bad = 0;
    // The stream is known by now, and a known stream must bring a newer timestamp than its last.
    QCOMPARE(MAVLinkTestSupport::parseBuffer(bufferChannel, first, &bad).size(), 0);
    QCOMPARE(bad, 1);
    QCOMPARE(receiver.last_status, MAVLINK_SIGNING_STATUS_REPLAY);

    // A tampered signature.
    QByteArray tampered = heartbeatFrame(sendChannel, 2);
    // The signature is at the end of the frame, behind the CRC. Flipping its last bit leaves the
    // CRC valid, so the signature check alone refuses the frame.
    tampered.back() = char(tampered.back() ^ 1);
    QCOMPARE(MAVLinkTestSupport::parseBuffer(bufferChannel, tampered).size(), 0);
    QCOMPARE(receiver.last_status, MAVLINK_SIGNING_STATUS_BAD_SIGNATURE);

    // A new stream (another link id) more than a minute older than what the receiver has seen.
    receiver.timestamp = sender.timestamp + 7000000;
    // Timestamps count units of 10 microseconds: 7000000 is 70 seconds, and a minute is 6000000.
    // The new link id is needed because a known stream is measured against its own last timestamp
    // instead.
    sender.link_id = 2;
    QCOMPARE(MAVLinkTestSupport::parseBuffer(bufferChannel, heartbeatFrame(sendChannel, 3)).size(), 0);
    QCOMPARE(receiver.last_status, MAVLINK_SIGNING_STATUS_OLD_TIMESTAMP);

    // Sixteen streams are tracked; the seventeenth is refused.
    receiver.timestamp = 0;
    // With the receiver's timestamp back at 0, no new link counts as old. Links 2 to 16 add 15
    // streams to link 1. Link 2 is accepted now, and the count of 16 shows that its refused frame
    // took no second place in the table.
    for (uint8_t link = 2; link <= 16; ++link) {
        sender.link_id = link;
        QCOMPARE(MAVLinkTestSupport::parseBuffer(bufferChannel, heartbeatFrame(sendChannel, link)).size(), 1);
    }
    QCOMPARE(streams.count, uint16_t(16));
    // The refused frame still moves the sender's timestamp on, which counts in the last
    // comparison.
    sender.link_id = 17;
    QCOMPARE(MAVLinkTestSupport::parseBuffer(bufferChannel, heartbeatFrame(sendChannel, 17)).size(), 0);
    QCOMPARE(receiver.last_status, MAVLINK_SIGNING_STATUS_TOO_MANY_STREAMS);
    // The receiver's timestamp follows the newest accepted frame (the sender has signed two more since).
    QCOMPARE(receiver.timestamp, sender.timestamp - 2);
}

void MAVLinkCodecTest::unsignedFramesOnSigningChannel_data()
{
    QTest::addColumn<bool>("buffered");
    QTest::newRow("one byte at a time") << false;
    QTest::newRow("buffer") << true;
}

// With a key installed, an unsigned frame is refused unless the callback accepts its message id.
// The sending channel has no signing, so both frames below are unsigned and only RADIO_STATUS gets
// through.
void MAVLinkCodecTest::unsignedFramesOnSigningChannel()
{
    QFETCH(bool, buffered);
    const uint8_t chan = buffered ? bufferChannel : byteChannel;
    mavlink_signing_t receiver;
    MAVLinkCodecTestData::fillKey(receiver, 9);
    receiver.accept_unsigned_callback = MAVLinkCodecTestData::acceptRadioStatus;
    mavlink_signing_streams_t streams{};
    mavlink_set_channel_signing(chan, &receiver, &streams);

    mavlink_message_t radio;
    mavlink_msg_radio_status_pack_chan(51, 68, sendChannel, &radio, 200, 190, 0, 80, 70, 0, 0);
    // The refused heartbeat comes first, so the test also shows that it does not disturb the frame
    // behind it.
    const QByteArray stream = heartbeatFrame(sendChannel, 1) + MAVLinkTestSupport::frameBytes(radio);
    const QList<mavlink_message_t> messages = buffered ? MAVLinkTestSupport::parseBuffer(chan, stream) : parseBytes(chan, stream);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().msgid, MAVLINK_MSG_ID_RADIO_STATUS);
}

void MAVLinkCodecTest::bufferParserMatchesByteParser_data()
{
    QTest::addColumn<bool>("withSigning");
    QTest::addColumn<quint32>("seed");
    // Six streams, each parsed with and without signing. The seed is part of the row name, so a
    // failing stream can be made again.
    for (quint32 seed = 1; seed <= 6; ++seed) {
        QTest::addRow("plain %u", seed) << false << seed;
        QTest::addRow("signing installed %u", seed) << true << seed;
    }
}

// Runs one random stream through both parsers and requires the same results in the same order and
// the same state at the end. The one-byte parser is the reference.
void MAVLinkCodecTest::bufferParserMatchesByteParser()
{
    QFETCH(bool, withSigning);
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);

    // Frames of every kind the parser meets, mixed with damage and noise.
    mavlink_signing_t sender;
    sender.flags = MAVLINK_SIGNING_FLAG_SIGN_OUTGOING;
    sender.timestamp = 900000000;
    MAVLinkCodecTestData::fillKey(sender, 1);
    mavlink_signing_streams_t senderStreams{};
    char fuzzText[50];
    // The octal bytes are 253 and 254, the start bytes of MAVLink 2 and MAVLink 1. Inside a
    // payload they offer false frame starts to a parser that looks for the next frame after
    // damage.
    MAVLinkText::write(fuzzText, "fuzz \375\376 text");
    QByteArray stream;
    for (int n = 0; n < 400; ++n) {
        // Kind 1 is a MAVLink 1 frame, 2 and 3 are signed, 4 to 8 are damaged below, and the other
        // four of the twelve stay plain and intact.
        const int kind = int(random.bounded(12));
        mavlink_set_proto_version(sendChannel, kind == 1 ? 1 : 2);
        // A null pointer turns signing off again for the other kinds.
        mavlink_set_channel_signing(sendChannel, kind == 2 || kind == 3 ? &sender : nullptr, &senderStreams);
        mavlink_message_t msg;
        switch (random.bounded(4)) {
        case 0:
            mavlink_msg_heartbeat_pack_chan(uint8_t(random.bounded(4)), 1, sendChannel, &msg, 2, 3, 0, 0, 0);
            break;
        case 1:
            mavlink_msg_statustext_pack_chan(1, 1, sendChannel, &msg, 4, fuzzText, uint16_t(n), 0);
            break;
        case 2:
            mavlink_msg_radio_status_pack_chan(1, 1, sendChannel, &msg, 1, 2, 3, 4, 5, 6, 7);
            break;
        default:
            // One of the extension fields is 0 or 7, so that cutting trailing zeros gives frames
            // of different lengths.
            mavlink_msg_gps_raw_int_pack_chan(1, 1, sendChannel, &msg, random.generate64(), 3, int32_t(random.generate()),
                                              0, 0, 0, 0, 0, 0, 0, 0, random.bounded(2u) * 7, 0, 0, 0, 0);
            break;
        }
        QByteArray frame = MAVLinkTestSupport::frameBytes(msg);
        switch (kind) {
        case 4: // a flipped bit anywhere
            frame[int(random.bounded(frame.size()))] ^= char(1 << random.bounded(8));
            break;
        case 5: // cut short
            // Keeps from none to all but one of the bytes, so the parser takes the next frame's
            // bytes for the missing rest.
            frame.truncate(int(random.bounded(frame.size())));
            break;
        case 6: // noise, start bytes included
            for (int g = int(random.bounded(20)); g > 0; --g) {
                // Up to 19 bytes, about half of them 0xFD or 0xFC. Each 0xFD can open a false
                // frame.
                frame.append(char(random.bounded(2) ? 0xFD - random.bounded(2) : random.bounded(256)));
            }
            break;
        case 7: // an unknown incompatibility flag
            // Only MAVLink 2 has flags in byte 2.
            if (frame[0] == char(MAVLINK_STX)) {
                frame[2] = char(frame[2] | 0x04);
            }
            break;
        case 8: // an id outside the message set
            if (frame[0] == char(MAVLINK_STX)) {
                // Byte 9 is the highest of the three id bytes in MAVLink 2, so the id becomes at
                // least 0x7F0000. In a MAVLink 1 frame it would belong to the payload.
                frame[9] = char(0x7F);
            }
            break;
        default:
            break;
        }
        stream += frame;
    }
    mavlink_set_channel_signing(sendChannel, nullptr, nullptr);

    // Each parser needs its own signing state and stream table. With a shared one, the second
    // parser would refuse each signed frame as a replay of what the first had accepted.
    mavlink_signing_t byteSigning;
    mavlink_signing_t bufferSigning;
    mavlink_signing_streams_t byteStreams{};
    mavlink_signing_streams_t bufferStreams{};
    if (withSigning) {
        MAVLinkCodecTestData::fillKey(byteSigning, 1);
        MAVLinkCodecTestData::fillKey(bufferSigning, 1);
        byteSigning.accept_unsigned_callback = MAVLinkCodecTestData::acceptRadioStatus;
        bufferSigning.accept_unsigned_callback = MAVLinkCodecTestData::acceptRadioStatus;
        mavlink_set_channel_signing(byteChannel, &byteSigning, &byteStreams);
        mavlink_set_channel_signing(bufferChannel, &bufferSigning, &bufferStreams);
    }

    // The one-byte parser's results: good frames, and the bytes at which it dropped a frame.
    QList<QByteArray> expected;
    mavlink_message_t msg;
    for (char c : stream) {
        // A dropped frame does not show in the return value, so it is read from the channel's
        // parse_error before the next byte goes in.
        const uint8_t result = mavlink_parse_char(byteChannel, uint8_t(c), &msg, nullptr);
        if (result == MAVLINK_FRAMING_OK) {
            // Keeps the whole record and not just the payload in use, so differing bytes behind a
            // short payload count as a difference too.
            expected.append(QByteArray(reinterpret_cast<const char *>(&msg), sizeof(msg)));
        } else if (mavlink_get_channel_status(byteChannel)->parse_error) {
            expected.append(QByteArray("bad"));
        }
    }

    QList<QByteArray> actual;
    for (qsizetype offset = 0; offset < stream.size();) {
        // From 1 to 300 bytes, capped at what is left. Chunks end at any point in a frame or hold
        // several frames, so the buffer parser must carry its state from call to call.
        const qsizetype chunk = std::min<qsizetype>(stream.size() - offset, 1 + random.bounded(300));
        // The callback gets good and dropped frames alike, which gives a list in the same form as
        // the expected one.
        mavlink_parse_buffer(bufferChannel, reinterpret_cast<const uint8_t *>(stream.constData() + offset),
                             size_t(chunk), [&actual](uint8_t result, const mavlink_message_t &m) {
                                 actual.append(result == MAVLINK_FRAMING_OK
                                                   ? QByteArray(reinterpret_cast<const char *>(&m), sizeof(m))
                                                   : QByteArray("bad"));
                             });
        offset += chunk;
    }
    // Guards against a stream that yields next to nothing, for which the comparison would prove
    // little.
    QVERIFY(expected.size() > 200);
    // Must come before the loop, which indexes actual by the length of expected.
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype n = 0; n < expected.size(); ++n) {
        QVERIFY2(actual[n] == expected[n], qPrintable(QStringLiteral("result %1 differs").arg(n)));
    }
    mavlink_status_t byteStatus = *mavlink_get_channel_status(byteChannel);
    mavlink_status_t bufferStatus = *mavlink_get_channel_status(bufferChannel);
    // These pointers differ between the channels by design. They are cleared in copies, so the
    // channels themselves stay untouched and the rest can be compared byte by byte.
    byteStatus.signing = bufferStatus.signing = nullptr;
    byteStatus.signing_streams = bufferStatus.signing_streams = nullptr;
    QCOMPARE(memcmp(&byteStatus, &bufferStatus, sizeof(mavlink_status_t)), 0);
    // Also covers a frame that was still incomplete when the stream ended.
    QCOMPARE(memcmp(mavlink_get_channel_buffer(byteChannel), mavlink_get_channel_buffer(bufferChannel),
                    sizeof(mavlink_message_t)),
             0);
    if (withSigning) {
        // Equal tables mean that both parsers accepted the same streams in the same order with the
        // same last timestamps.
        QCOMPARE(memcmp(&byteStreams, &bufferStreams, sizeof(byteStreams)), 0);
        QCOMPARE(byteSigning.timestamp, bufferSigning.timestamp);
        QCOMPARE(byteSigning.last_status, bufferSigning.last_status);
    }
}

void MAVLinkCodecTest::byteReportsMatchFrameParser_data()
{
    QTest::addColumn<QByteArray>("stream");
    // An unsigned heartbeat cut back to an empty payload: its CRC covers the header only.
    QByteArray empty = heartbeatFrame(sendChannel, 7).left(MAVLINK_NUM_HEADER_BYTES);
    // Byte 1 is the payload length.
    empty[1] = 0;
    uint16_t crc = X25_INIT_CRC;
    // Leaves out the start byte, which the CRC does not cover. The message's extra byte goes in
    // last, and the CRC is sent low byte first.
    crc_accumulate_buffer(&crc, empty.constData() + 1, MAVLINK_CORE_HEADER_LEN);
    crc_accumulate(mavlink_get_msg_entry(MAVLINK_MSG_ID_HEARTBEAT)->crc_extra, &crc);
    empty += char(crc & 0xFF);
    empty += char(crc >> 8);
    QByteArray unknownFlag = heartbeatFrame(sendChannel, 8);
    // The flag is changed without a new CRC.
    unknownFlag[2] = char(0x02);
    // The length is given because the first byte is a NUL. Neither byte is a start byte, so both
    // are skipped between frames.
    const QByteArray noise("\x00\x42", 2);
    const QByteArray mavlink2 = heartbeatFrame(sendChannel, 1) + noise + heartbeatFrame(sendChannel, 2);
    // The protocol version belongs to the channel and decides what heartbeatFrame() builds, so it
    // is set back to 2 afterwards.
    mavlink_set_proto_version(sendChannel, 1);
    const QByteArray mavlink1 = heartbeatFrame(sendChannel, 3);
    mavlink_set_proto_version(sendChannel, 2);

    QTest::newRow("MAVLink 2, noise between frames") << mavlink2;
    QTest::newRow("empty payload") << empty + mavlink2;
    QTest::newRow("MAVLink 1 between MAVLink 2") << mavlink2 + mavlink1 + mavlink2;
    QTest::newRow("unknown incompatibility flag") << unknownFlag + mavlink2;
}

void MAVLinkCodecTest::byteReportsMatchFrameParser()
{
    QFETCH(QByteArray, stream);
    // mavlink_parse_char takes most bytes inline in the caller; the frame parser on a record of
    // its own takes every byte out of line. Without bad frames both show the same after each byte.
    mavlink_message_t rxmsg{};
    mavlink_status_t rxstatus{};
    mavlink_message_t byteMsg{};
    mavlink_message_t frameMsg{};
    mavlink_status_t byteStatus{};
    mavlink_status_t frameStatus{};
    int frames = 0;
    for (qsizetype n = 0; n < stream.size(); ++n) {
        const uint8_t c = uint8_t(stream.at(n));
        const uint8_t byteResult = mavlink_parse_char(byteChannel, c, &byteMsg, &byteStatus);
        const uint8_t frameResult = mavlink_frame_char_buffer(&rxmsg, &rxstatus, c, &frameMsg, &frameStatus);
        // The position in the stream, shown if one of the checks for this byte fails.
        const QByteArray where = QByteArray::number(n);
        QVERIFY2(byteResult == frameResult, where);
        QVERIFY2(memcmp(&byteStatus, &frameStatus, sizeof(mavlink_status_t)) == 0, where);
        QVERIFY2(memcmp(mavlink_get_channel_status(byteChannel), &rxstatus, sizeof(mavlink_status_t)) == 0, where);
        // Before a frame is complete only the length is compared; the whole message is compared
        // once both parsers report a good frame.
        QVERIFY2(byteMsg.len == frameMsg.len, where);
        if (byteResult == MAVLINK_FRAMING_OK) {
            ++frames;
            QVERIFY2(memcmp(&byteMsg, &frameMsg, sizeof(mavlink_message_t)) == 0, where);
        }
    }
    QCOMPARE(memcmp(mavlink_get_channel_buffer(byteChannel), &rxmsg, sizeof(mavlink_message_t)), 0);
    // Each row contains at least the two heartbeats of mavlink2, so a lower count means that good
    // frames were lost.
    QVERIFY(frames >= 2);
    QCOMPARE(mavlink_get_channel_status(byteChannel)->parse_state, MAVLINK_PARSE_STATE_IDLE);
}

// Registration makes the class known to the test program. The .moc include that follows is needed
// because a class with Q_OBJECT is defined in a source file and not in a header.
OBK_REGISTER_TEST(MAVLinkCodecTest);
#include "MAVLinkCodecTest.moc"
