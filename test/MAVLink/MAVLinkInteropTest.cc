/*
 * Checks two MAVLink codecs against each other, driven by a table of message cases plus a MAVLink
 * 1 HEARTBEAT in each direction. initTestCase packs the cases with the C library, sends the encode
 * and decode requests to the Node peer in a single run, and stores the answers in lists that share
 * the case index. The test slots then parse or compare those stored bytes and JSON objects, so
 * they need initTestCase to have succeeded; Qt Test does not run them when it fails. Packing and
 * parsing share one library channel, whose signing setup, sequence number and protocol version
 * outlive a call, which is why it is reset between uses.
 */
#include "MAVLinkTestSupport.h"
#include "NodeMAVLinkPeer.h"
#include "common/OBKTestMain.h"

#include "MAVLink/MAVLinkText.h"
#include "MAVLinkLib.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>

#include <functional>

// Frames built by an independent codec (node-mavlink) decode here to the same field values,
// frames packed here decode there, and both sides produce the same bytes for the same fields,
// sequence number and ids: plain, with extensions, arrays, text, 64-bit fields, signed, and
// MAVLink 1.
class MAVLinkInteropTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void peerFrameDecodesHere_data();
    void peerFrameDecodesHere();
    void ourFrameDecodesInPeer_data();
    void ourFrameDecodesInPeer();
    void framesAreByteIdentical_data();
    void framesAreByteIdentical();
    void signedPeerFrameWithWrongKeyIsRejected();
    void mavlink1FramesBothWays();
    void garbageBadAndTruncatedFramesBetweenPeerFrames();
    void crcExtrasAgreeWithPeer();

private:
    // One message with its expected values and the two adapters that tie its JSON form to the C
    // library. The lambdas get the Case passed in instead of capturing it, so one pair can serve
    // several cases of the same message.
    struct Case {
        QString name;
        // Compared for exact equality with what both decoders return, so it must list all the
        // fields toJson produces, extensions included. Float values must be exact in 32 bits:
        // 5200.5 survives the trip to float and back, while 0.1 would come back as about
        // 0.1000000015 and fail.
        QJsonObject fields;
        // Must lie in 0 to 255, because packHere narrows it to the one-byte sequence number.
        int seq;
        int sysid;
        int compid;
        bool sign;
        // Must build the message with the _chan variant of the pack function, since the sequence
        // number and the signing setup are taken from that channel.
        std::function<void(mavlink_message_t *, uint8_t chan, const Case &)> pack;
        std::function<QJsonObject(const mavlink_message_t &)> toJson;
    };

    static QList<Case> cases();
    // Runs the case's pack function on the shared channel and returns the finished frame as wire
    // bytes.
    QByteArray packHere(const Case &c);

    QList<Case> _cases;
    // This list, _ourFrames and _peerDecoded are filled in the order of _cases, and the tests use
    // one index for all four.
    QList<QByteArray> _peerFrames;   // node-mavlink's encoding of each case
    QList<QByteArray> _ourFrames;    // ours
    QList<QJsonObject> _peerDecoded; // node-mavlink's decoding of ours
    // Keyed by message id written as a decimal string; each value holds the peer's name, length
    // and crcExtra for that message.
    QJsonObject _peerMessages;
    QByteArray _peerMavlink1Heartbeat;
    QJsonObject _peerDecodedMavlink1;
    QByteArray _ourMavlink1Heartbeat;

    // Used for both packing and parsing, so a key or protocol version left installed by one step
    // would change the result of the next.
    static constexpr uint8_t _channel = MAVLINK_COMM_7;
    static constexpr uint8_t _linkId = 3;
    // MAVLink counts signature time in units of 10 microseconds, so 123456700 is 1234567 ms.
    static constexpr uint64_t _signingTimestamp = 123456700; // a whole number of milliseconds
};

namespace MAVLinkInteropTestData {

// 64 hex digits give exactly the 32 bytes that the memcpy calls into secret_key read.
const QByteArray signingKey = QByteArray::fromHex("00112233445566778899aabbccddeeff0f1e2d3c4b5a69788796a5b4c3d2e1f0");

// Goes through double because QJsonValue::toInt returns its default for numbers outside the int
// range, such as the custom_mode 4294967295. A missing key reads as 0. Negative values belong in
// i(), as converting a negative double to an unsigned type is undefined.
uint32_t u(const QJsonObject &o, const char *key)
{
    return uint32_t(o.value(QLatin1String(key)).toDouble());
}

int32_t i(const QJsonObject &o, const char *key)
{
    return int32_t(o.value(QLatin1String(key)).toDouble());
}

float f(const QJsonObject &o, const char *key)
{
    return float(o.value(QLatin1String(key)).toDouble());
}

// Pads with NULs, or cuts, to the full width of the char field, so that a pack function copying
// the whole field never reads past the end of a shorter string. Latin-1 maps one character to one
// byte and keeps embedded NULs. "BATT_CAPACITY" becomes 13 characters and 3 NULs for size 16.
QByteArray text(const QJsonObject &o, const char *key, int size)
{
    QByteArray bytes = o.value(QLatin1String(key)).toString().toLatin1();
    bytes.resize(size, '\0');
    return bytes;
}

// Every byte of a char field that carries a value, up to its last non-zero one.
QString wholeField(const char *chars, int size)
{
    // Scans from the end, so zeros inside the value survive: 00 01 followed by 126 zeros gives
    // size 2, not the empty string that stopping at the first NUL would give. An all-zero field
    // yields an empty string.
    while (size > 0 && chars[size - 1] == 0) {
        --size;
    }
    return QString::fromLatin1(chars, size);
}

// The values are a packed message field: copied out, never read in place.
template <typename T>
QJsonArray array(const T *values, int count)
{
    QJsonArray result;
    for (int n = 0; n < count; ++n) {
        T value;
        // The offset is counted in bytes and the element copied with memcpy because an array
        // inside a packed struct may be misaligned for T, and reading it through a T pointer would
        // then be undefined.
        memcpy(&value, reinterpret_cast<const char *>(values) + n * sizeof(T), sizeof(T));
        result.append(double(value));
    }
    return result;
}

// Builds an array argument of exactly count elements. A shorter JSON array leaves the rest zero
// and a longer one is cut, so the pack function can read count elements from constData() in either
// case.
template <typename T>
QList<T> values(const QJsonObject &o, const char *key, int count)
{
    QList<T> result(count, T{});
    const QJsonArray array = o.value(QLatin1String(key)).toArray();
    for (int n = 0; n < count && n < array.size(); ++n) {
        result[n] = T(array.at(n).toDouble());
    }
    return result;
}

} // namespace MAVLinkInteropTestData

// The table behind the data-driven tests. Positions matter only in that the stored lists follow
// them; a new message needs a field object, a pack lambda and a toJson lambda that returns the
// same set of keys.
QList<MAVLinkInteropTest::Case> MAVLinkInteropTest::cases()
{
    using namespace MAVLinkInteropTestData;
    QList<Case> list;
    // Decoded messages are packed structs: their wider fields go into the JSON
    // as copies (int(...), double(...)), never bound to a reference.

    const auto heartbeatPack = [](mavlink_message_t *msg, uint8_t chan, const Case &c) {
        // mavlink_version is not an argument here: the generated pack function fills it in itself.
        // It still appears in the expected fields because both decoders report it.
        mavlink_msg_heartbeat_pack_chan(c.sysid, c.compid, chan, msg, u(c.fields, "type"), u(c.fields, "autopilot"),
                                        u(c.fields, "base_mode"), u(c.fields, "custom_mode"),
                                        u(c.fields, "system_status"));
    };
    const auto heartbeatJson = [](const mavlink_message_t &msg) {
        mavlink_heartbeat_t h;
        mavlink_msg_heartbeat_decode(&msg, &h);
        // custom_mode is a full 32-bit unsigned value. A double holds it exactly, whereas int
        // would turn 4294967295 into -1 and break the comparison.
        return QJsonObject{{"type", h.type},       {"autopilot", h.autopilot},         {"base_mode", h.base_mode},
                           {"custom_mode", double(h.custom_mode)}, {"system_status", h.system_status},
                           {"mavlink_version", h.mavlink_version}};
    };
    // Trailing zero bytes (mavlink_version is never zero, so trim the system status instead).
    list.append({"HEARTBEAT",
                 {{"type", 2}, {"autopilot", 12}, {"base_mode", 81}, {"custom_mode", 65536.0}, {"system_status", 4},
                  {"mavlink_version", 3}},
                 0, 1, 1, false, heartbeatPack, heartbeatJson});
    // Edge values: the highest sequence number, a custom_mode with all 32 bits set, and a zero
    // system_status. As mavlink_version is the last payload byte and is 3, that zero stays on the
    // wire.
    list.append({"HEARTBEAT",
                 {{"type", 1}, {"autopilot", 3}, {"base_mode", 209}, {"custom_mode", 4294967295.0}, {"system_status", 0},
                  {"mavlink_version", 3}},
                 255, 42, 190, true, heartbeatPack, heartbeatJson});

    const auto paramValuePack = [](mavlink_message_t *msg, uint8_t chan, const Case &c) {
        // The padded text is a temporary that lives until the end of this full expression, so its
        // constData() pointer is valid for the whole pack call. Keeping the pointer beyond the
        // call would leave it dangling.
        mavlink_msg_param_value_pack_chan(c.sysid, c.compid, chan, msg, text(c.fields, "param_id", 16).constData(),
                                          f(c.fields, "param_value"), u(c.fields, "param_type"),
                                          u(c.fields, "param_count"), u(c.fields, "param_index"));
    };
    const auto paramValueJson = [](const mavlink_message_t &msg) {
        mavlink_param_value_t p;
        mavlink_msg_param_value_decode(&msg, &p);
        return QJsonObject{{"param_id", MAVLinkText::read(p.param_id)}, {"param_value", double(p.param_value)},
                           {"param_type", p.param_type},           {"param_count", int(p.param_count)},
                           {"param_index", int(p.param_index)}};
    };
    list.append({"PARAM_VALUE",
                 {{"param_id", "BATT_CAPACITY"}, {"param_value", 5200.5}, {"param_type", 9}, {"param_count", 1234},
                  {"param_index", 17}},
                 17, 1, 1, false, paramValuePack, paramValueJson});
    // A name that fills all 16 characters has no terminating NUL on the wire.
    list.append({"PARAM_VALUE",
                 {{"param_id", "SERIAL2_PROTOCOL"}, {"param_value", -0.25}, {"param_type", 2}, {"param_count", 900},
                  {"param_index", 899}},
                 18, 1, 1, true, paramValuePack, paramValueJson});

    // confirmation is the last byte of the 33-byte payload and is 0 here, so MAVLink 2 drops it
    // and sends 32 bytes. Both codecs have to restore it as 0 when decoding.
    list.append({"COMMAND_LONG",
                 {{"target_system", 1}, {"target_component", 1}, {"command", 400}, {"confirmation", 0},
                  {"param1", 1.0}, {"param2", 21196.0}, {"param3", 0.0}, {"param4", 0.0}, {"param5", 0.0},
                  {"param6", 0.0}, {"param7", 0.0}},
                 100, 255, 190, false,
                 [](mavlink_message_t *msg, uint8_t chan, const Case &c) {
                     mavlink_msg_command_long_pack_chan(c.sysid, c.compid, chan, msg, u(c.fields, "target_system"),
                                                        u(c.fields, "target_component"), u(c.fields, "command"),
                                                        u(c.fields, "confirmation"), f(c.fields, "param1"),
                                                        f(c.fields, "param2"), f(c.fields, "param3"),
                                                        f(c.fields, "param4"), f(c.fields, "param5"),
                                                        f(c.fields, "param6"), f(c.fields, "param7"));
                 },
                 [](const mavlink_message_t &msg) {
                     mavlink_command_long_t c;
                     mavlink_msg_command_long_decode(&msg, &c);
                     return QJsonObject{{"target_system", c.target_system}, {"target_component", c.target_component},
                                        {"command", int(c.command)},             {"confirmation", c.confirmation},
                                        {"param1", double(c.param1)},       {"param2", double(c.param2)},
                                        {"param3", double(c.param3)},       {"param4", double(c.param4)},
                                        {"param5", double(c.param5)},       {"param6", double(c.param6)},
                                        {"param7", double(c.param7)}};
                 }});

    const auto missionItemPack = [](mavlink_message_t *msg, uint8_t chan, const Case &c) {
        // x and y are read with i() because they are signed and negative in some cases, such as y
        // = -1223889.
        mavlink_msg_mission_item_int_pack_chan(
            c.sysid, c.compid, chan, msg, u(c.fields, "target_system"), u(c.fields, "target_component"),
            u(c.fields, "seq"), u(c.fields, "frame"), u(c.fields, "command"), u(c.fields, "current"),
            u(c.fields, "autocontinue"), f(c.fields, "param1"), f(c.fields, "param2"), f(c.fields, "param3"),
            f(c.fields, "param4"), i(c.fields, "x"), i(c.fields, "y"), f(c.fields, "z"), u(c.fields, "mission_type"));
    };
    const auto missionItemJson = [](const mavlink_message_t &msg) {
        mavlink_mission_item_int_t m;
        mavlink_msg_mission_item_int_decode(&msg, &m);
        return QJsonObject{{"target_system", m.target_system}, {"target_component", m.target_component},
                           {"seq", int(m.seq)},                     {"frame", m.frame},
                           {"command", int(m.command)},             {"current", m.current},
                           {"autocontinue", m.autocontinue},   {"param1", double(m.param1)},
                           {"param2", double(m.param2)},       {"param3", double(m.param3)},
                           {"param4", double(m.param4)},       {"x", int(m.x)},
                           {"y", int(m.y)},                         {"z", double(m.z)},
                           {"mission_type", m.mission_type}};
    };
    // The extension field set (a fence item), and left zero (so the frame is trimmed).
    list.append({"MISSION_ITEM_INT",
                 {{"target_system", 1}, {"target_component", 190}, {"seq", 3}, {"frame", 6}, {"command", 16},
                  {"current", 0}, {"autocontinue", 1}, {"param1", 0.5}, {"param2", 2.0}, {"param3", 0.0},
                  {"param4", -90.0}, {"x", 473977418}, {"y", -1223889}, {"z", 120.25}, {"mission_type", 1}},
                 7, 255, 190, false, missionItemPack, missionItemJson});
    // mission_type follows autocontinue on the wire. With 0 here the payload shrinks from 38 to 37
    // bytes, and trimming stops there because autocontinue is 1.
    list.append({"MISSION_ITEM_INT",
                 {{"target_system", 1}, {"target_component", 1}, {"seq", 0}, {"frame", 3}, {"command", 22},
                  {"current", 1}, {"autocontinue", 1}, {"param1", 0.0}, {"param2", 0.0}, {"param3", 0.0},
                  {"param4", 0.0}, {"x", -353632621}, {"y", 1491652374}, {"z", 10.0}, {"mission_type", 0}},
                 8, 255, 190, true, missionItemPack, missionItemJson});

    const auto statusTextPack = [](mavlink_message_t *msg, uint8_t chan, const Case &c) {
        mavlink_msg_statustext_pack_chan(c.sysid, c.compid, chan, msg, u(c.fields, "severity"),
                                         text(c.fields, "text", 50).constData(), u(c.fields, "id"),
                                         u(c.fields, "chunk_seq"));
    };
    const auto statusTextJson = [](const mavlink_message_t &msg) {
        mavlink_statustext_t s;
        mavlink_msg_statustext_decode(&msg, &s);
        return QJsonObject{{"severity", s.severity}, {"text", MAVLinkText::read(s.text)}, {"id", int(s.id)},
                           {"chunk_seq", s.chunk_seq}};
    };
    // The text has 44 characters, and the rest of its field, id and chunk_seq are all zero, so
    // trimming leaves 45 payload bytes: the severity and the characters.
    list.append({"STATUSTEXT", {{"severity", 6}, {"text", "PreArm: Battery below minimum arming voltage"}, {"id", 0}, {"chunk_seq", 0}},
                 33, 1, 1, false, statusTextPack, statusTextJson});
    // The text fills all 50 bytes, so there is no terminating NUL. The id 513 is 0x0201, whose two
    // bytes differ, so a codec that swapped them would decode 258.
    list.append({"STATUSTEXT",
                 {{"severity", 3}, {"text", "Chunked text: the first fifty characters go in her"}, {"id", 513},
                  {"chunk_seq", 1}},
                 34, 1, 1, true, statusTextPack, statusTextJson});

    // A binary value in a char field: int32 256, bytes 00 01 00 00 (the field's zero padding
    // holds the last two), whose first byte is a NUL.
    list.append({"PARAM_EXT_SET",
                 {{"target_system", 1}, {"target_component", 1}, {"param_id", "OBK_INT_PARAM"},
                  {"param_value", QString::fromLatin1("\0\1", 2)}, {"param_type", 6}},
                 5, 255, 190, false,
                 [](mavlink_message_t *msg, uint8_t chan, const Case &c) {
                     // param_type comes after param_value on the wire and is 6, so the long run of
                     // zeros in the value is not trimmed and the frame carries all 147 payload
                     // bytes.
                     mavlink_msg_param_ext_set_pack_chan(c.sysid, c.compid, chan, msg, u(c.fields, "target_system"),
                                                         u(c.fields, "target_component"),
                                                         text(c.fields, "param_id", 16).constData(),
                                                         text(c.fields, "param_value", 128).constData(),
                                                         u(c.fields, "param_type"));
                 },
                 [](const mavlink_message_t &msg) {
                     mavlink_param_ext_set_t p;
                     mavlink_msg_param_ext_set_decode(&msg, &p);
                     // param_id is text and is read as such, but param_value has to go through
                     // wholeField, since its first byte is a NUL.
                     return QJsonObject{{"target_system", p.target_system}, {"target_component", p.target_component},
                                        {"param_id", MAVLinkText::read(p.param_id)},
                                        {"param_value", wholeField(p.param_value, 128)},
                                        {"param_type", p.param_type}};
                 }});

    // An array as the extension field. Its last element is 0.0, so four zero bytes are trimmed and
    // 44 of the 48 payload bytes are sent; the 0.5 before it ends in a non-zero byte and stops the
    // trimming.
    list.append({"ATTITUDE_QUATERNION",
                 {{"time_boot_ms", 123456.0}, {"q1", 1.0}, {"q2", 0.0}, {"q3", -0.5}, {"q4", 0.25},
                  {"rollspeed", 0.125}, {"pitchspeed", -2.5}, {"yawspeed", 0.0},
                  {"repr_offset_q", QJsonArray{1.0, 0.0, 0.5, 0.0}}},
                 200, 3, 1, false,
                 [](mavlink_message_t *msg, uint8_t chan, const Case &c) {
                     // Held in a named list so that the pointer from constData() stays valid
                     // during the pack call.
                     const QList<float> offset = values<float>(c.fields, "repr_offset_q", 4);
                     mavlink_msg_attitude_quaternion_pack_chan(
                         c.sysid, c.compid, chan, msg, u(c.fields, "time_boot_ms"), f(c.fields, "q1"),
                         f(c.fields, "q2"), f(c.fields, "q3"), f(c.fields, "q4"), f(c.fields, "rollspeed"),
                         f(c.fields, "pitchspeed"), f(c.fields, "yawspeed"), offset.constData());
                 },
                 [](const mavlink_message_t &msg) {
                     mavlink_attitude_quaternion_t a;
                     mavlink_msg_attitude_quaternion_decode(&msg, &a);
                     return QJsonObject{{"time_boot_ms", double(a.time_boot_ms)}, {"q1", double(a.q1)},
                                        {"q2", double(a.q2)},     {"q3", double(a.q3)},
                                        {"q4", double(a.q4)},     {"rollspeed", double(a.rollspeed)},
                                        {"pitchspeed", double(a.pitchspeed)}, {"yawspeed", double(a.yawspeed)},
                                        {"repr_offset_q", array(a.repr_offset_q, 4)}};
                 }});

    // time_usec travels as a string because a JSON number held as a double is exact only up to
    // 2^53, about 9.0e15. Near 1.7e18 doubles are 256 apart, so the last digits would be lost.
    // Other fields sit at or beyond type limits: eph is the largest 16-bit value, and h_acc does
    // not fit a signed 32-bit int.
    list.append({"GPS_RAW_INT",
                 {{"time_usec", "1735689600123456789"}, {"fix_type", 6}, {"lat", 473977418}, {"lon", 85455939},
                  {"alt", 488120}, {"eph", 65535}, {"epv", 121}, {"vel", 1503}, {"cog", 35999},
                  {"satellites_visible", 23}, {"alt_ellipsoid", -12000}, {"h_acc", 4000000000.0}, {"v_acc", 900},
                  {"vel_acc", 15}, {"hdg_acc", 100000}, {"yaw", 36000}},
                 254, 1, 1, true,
                 [](mavlink_message_t *msg, uint8_t chan, const Case &c) {
                     mavlink_msg_gps_raw_int_pack_chan(
                         c.sysid, c.compid, chan, msg, c.fields.value("time_usec").toString().toULongLong(),
                         u(c.fields, "fix_type"), i(c.fields, "lat"), i(c.fields, "lon"), i(c.fields, "alt"),
                         u(c.fields, "eph"), u(c.fields, "epv"), u(c.fields, "vel"), u(c.fields, "cog"),
                         u(c.fields, "satellites_visible"), i(c.fields, "alt_ellipsoid"), u(c.fields, "h_acc"),
                         u(c.fields, "v_acc"), u(c.fields, "vel_acc"), u(c.fields, "hdg_acc"), u(c.fields, "yaw"));
                 },
                 [](const mavlink_message_t &msg) {
                     mavlink_gps_raw_int_t g;
                     mavlink_msg_gps_raw_int_decode(&msg, &g);
                     // Written back as a decimal string to match the form used in the expected
                     // fields.
                     return QJsonObject{{"time_usec", QString::number(g.time_usec)},
                                        {"fix_type", g.fix_type},
                                        {"lat", int(g.lat)},
                                        {"lon", int(g.lon)},
                                        {"alt", int(g.alt)},
                                        {"eph", int(g.eph)},
                                        {"epv", int(g.epv)},
                                        {"vel", int(g.vel)},
                                        {"cog", int(g.cog)},
                                        {"satellites_visible", g.satellites_visible},
                                        {"alt_ellipsoid", int(g.alt_ellipsoid)},
                                        {"h_acc", double(g.h_acc)},
                                        {"v_acc", double(g.v_acc)},
                                        {"vel_acc", double(g.vel_acc)},
                                        {"hdg_acc", double(g.hdg_acc)},
                                        {"yaw", int(g.yaw)}};
                 }});

    QJsonArray serialData;
    for (int n = 0; n < 70; ++n) {
        // Twelve data bytes, then zeros up to the full 70, because the decoded array has 70
        // elements and is compared whole. The formula gives 5, 42, 79 and so on, wrapping at 256:
        // n = 7 gives 264 % 256 = 8.
        serialData.append(n < 12 ? (n * 37 + 5) % 256 : 0);
    }
    // The target fields are extensions placed after data on the wire. As they are non-zero, the 58
    // zero bytes at the end of data are sent and the payload keeps its full 81 bytes.
    list.append({"SERIAL_CONTROL",
                 {{"device", 10}, {"flags", 6}, {"timeout", 0}, {"baudrate", 0}, {"count", 12},
                  {"data", serialData}, {"target_system", 1}, {"target_component", 1}},
                 9, 255, 190, false,
                 [](mavlink_message_t *msg, uint8_t chan, const Case &c) {
                     const QList<uint8_t> data = values<uint8_t>(c.fields, "data", 70);
                     mavlink_msg_serial_control_pack_chan(c.sysid, c.compid, chan, msg, u(c.fields, "device"),
                                                          u(c.fields, "flags"), u(c.fields, "timeout"),
                                                          u(c.fields, "baudrate"), u(c.fields, "count"), data.constData(),
                                                          u(c.fields, "target_system"), u(c.fields, "target_component"));
                 },
                 [](const mavlink_message_t &msg) {
                     mavlink_serial_control_t s;
                     mavlink_msg_serial_control_decode(&msg, &s);
                     return QJsonObject{{"device", s.device},   {"flags", s.flags},
                                        {"timeout", int(s.timeout)}, {"baudrate", double(s.baudrate)},
                                        {"count", s.count},     {"data", array(s.data, 70)},
                                        {"target_system", s.target_system},
                                        {"target_component", s.target_component}};
                 }});
    return list;
}

QByteArray MAVLinkInteropTest::packHere(const Case &c)
{
    // Starts from a known channel state, so an unsigned case cannot inherit the key of the signed
    // case packed before it.
    MAVLinkTestSupport::resetChannel(_channel);
    mavlink_signing_t signing;
    mavlink_signing_streams_t streams{};
    if (c.sign) {
        // This flag is what makes the library append a signature while packing; a key alone would
        // not.
        signing.flags = MAVLINK_SIGNING_FLAG_SIGN_OUTGOING;
        signing.link_id = _linkId;
        signing.timestamp = _signingTimestamp;
        memcpy(signing.secret_key, MAVLinkInteropTestData::signingKey.constData(), 32);
        mavlink_set_channel_signing(_channel, &signing, &streams);
    }
    // The pack function takes the frame's sequence number from the channel status and then
    // advances it, so this has to come after the reset and directly before packing.
    mavlink_get_channel_status(_channel)->current_tx_seq = uint8_t(c.seq);
    mavlink_message_t msg;
    c.pack(&msg, _channel, c);
    // The signing structures are locals of this function, so the channel must let go of them
    // before it returns. The message already holds its checksum and signature and no longer needs
    // the channel.
    MAVLinkTestSupport::resetChannel(_channel);
    return MAVLinkTestSupport::frameBytes(msg);
}

void MAVLinkInteropTest::initTestCase()
{
    // Runs before the first test slot and its _data function, which build their rows from _cases.
    _cases = cases();
    QJsonArray requests;
    for (const Case &c : std::as_const(_cases)) {
        // Two requests are queued per case, encode first and decode second; the loop that unpacks
        // the answers relies on that order.
        QJsonObject encode = NodeMAVLinkPeer::encodeRequest(c.name, c.fields, c.seq, c.sysid, c.compid);
        if (c.sign) {
            encode.insert("sign", QJsonObject{{"key", QString::fromLatin1(MAVLinkInteropTestData::signingKey.toHex())},
                                              {"linkId", _linkId},
                                              {"timestamp", QString::number(_signingTimestamp)}});
        }
        requests.append(encode);
        _ourFrames.append(packHere(c));
        // The key is passed for unsigned cases too. Whether a frame was signed is checked
        // separately, through the "signed" entry of the answer.
        requests.append(NodeMAVLinkPeer::decodeRequest(_ourFrames.last(), MAVLinkInteropTestData::signingKey));
    }

    // MAVLink 1: a HEARTBEAT from the peer, and one of ours from a channel that sends MAVLink 1.
    QJsonObject v1 = NodeMAVLinkPeer::encodeRequest(
        "HEARTBEAT", {{"type", 10}, {"autopilot", 3}, {"base_mode", 1}, {"custom_mode", 7.0}, {"system_status", 3}, {"mavlink_version", 3}},
        77, 5, 1);
    v1.insert("version", 1);
    requests.append(v1);
    MAVLinkTestSupport::resetChannel(_channel);
    // Set after the reset and before packing, because the pack function picks the frame format
    // from the channel.
    mavlink_set_proto_version(_channel, 1);
    mavlink_get_channel_status(_channel)->current_tx_seq = 78;
    mavlink_message_t msg;
    mavlink_msg_heartbeat_pack_chan(6, 1, _channel, &msg, 2, 12, 0, 0, 0);
    _ourMavlink1Heartbeat = MAVLinkTestSupport::frameBytes(msg);
    MAVLinkTestSupport::resetChannel(_channel);
    // No key here: MAVLink 1 frames have no signature.
    requests.append(NodeMAVLinkPeer::decodeRequest(_ourMavlink1Heartbeat));
    requests.append(QJsonObject{{"op", "messages"}});

    QString error;
    const QJsonArray answers = NodeMAVLinkPeer::run(requests, &error);
    // Checked before indexing, since the answers are matched to the requests by position alone. A
    // failed run shows up as a different count, with the reason in error.
    QVERIFY2(answers.size() == requests.size(), qPrintable(error));
    for (const QJsonValue &answer : answers) {
        // A request can fail on its own while the run succeeds; its answer then has an "error"
        // entry in place of a result.
        QVERIFY2(!answer.toObject().contains("error"), qPrintable(answer.toObject().value("error").toString()));
    }
    for (qsizetype n = 0; n < _cases.size(); ++n) {
        // Case n has its encoding at 2n and its decoding at 2n + 1. With 13 cases those fill
        // answers 0 to 25, and the MAVLink 1 pair and the message table follow at 26, 27 and 28.
        _peerFrames.append(QByteArray::fromHex(answers.at(2 * n).toObject().value("hex").toString().toLatin1()));
        _peerDecoded.append(answers.at(2 * n + 1).toObject());
    }
    const qsizetype rest = 2 * _cases.size();
    _peerMavlink1Heartbeat = QByteArray::fromHex(answers.at(rest).toObject().value("hex").toString().toLatin1());
    _peerDecodedMavlink1 = answers.at(rest + 1).toObject();
    _peerMessages = answers.at(rest + 2).toObject();
}

void MAVLinkInteropTest::peerFrameDecodesHere_data()
{
    QTest::addColumn<int>("index");
    for (int n = 0; n < _cases.size(); ++n) {
        // The index in front keeps row names unique, because a message name can occur more than
        // once: "0 HEARTBEAT" and "1 HEARTBEAT signed".
        QTest::addRow("%d %s%s", n, qPrintable(_cases[n].name), _cases[n].sign ? " signed" : "") << n;
    }
}

void MAVLinkInteropTest::peerFrameDecodesHere()
{
    QFETCH(int, index);
    const Case &c = _cases[index];
    MAVLinkTestSupport::resetChannel(_channel);
    mavlink_signing_t signing;
    mavlink_signing_streams_t streams{};
    if (c.sign) {
        // The frame's signature is checked with the key it was signed with.
        memcpy(signing.secret_key, MAVLinkInteropTestData::signingKey.constData(), 32);
        // Used only when signing outgoing frames. For a received frame the library takes the link
        // id from the frame itself.
        signing.link_id = _channel;
        mavlink_set_channel_signing(_channel, &signing, &streams);
    }
    int bad = 0;
    const QList<mavlink_message_t> messages = MAVLinkTestSupport::parseBuffer(_channel, _peerFrames[index], &bad);
    // Reset before the checks, because a failing QCOMPARE returns at once and would leave the
    // channel using the signing structures of a finished function.
    MAVLinkTestSupport::resetChannel(_channel);
    QCOMPARE(bad, 0);
    QCOMPARE(messages.size(), 1);
    const mavlink_message_t &msg = messages.first();
    QCOMPARE(msg.magic, MAVLINK_STX);
    QCOMPARE(int(msg.seq), c.seq);
    QCOMPARE(int(msg.sysid), c.sysid);
    QCOMPARE(int(msg.compid), c.compid);
    QCOMPARE(bool(msg.incompat_flags & MAVLINK_IFLAG_SIGNED), c.sign);
    // Compares whole objects, so a missing or additional key fails as well as a wrong value.
    QCOMPARE(c.toJson(msg), c.fields);
    if (c.sign) {
        QCOMPARE(signing.last_status, MAVLINK_SIGNING_STATUS_OK);
        // The library keeps one stream entry per combination of system id, component id and link
        // id, and a single frame adds a single entry.
        QCOMPARE(int(streams.count), 1);
        QCOMPARE(signing.timestamp, _signingTimestamp);
    }
}

void MAVLinkInteropTest::ourFrameDecodesInPeer_data()
{
    // Same rows, so a given index names the same case in all three data-driven tests.
    peerFrameDecodesHere_data();
}

void MAVLinkInteropTest::ourFrameDecodesInPeer()
{
    QFETCH(int, index);
    const Case &c = _cases[index];
    // The peer did this decoding during initTestCase; here its stored answer is only checked.
    const QJsonObject decoded = _peerDecoded[index];
    QCOMPARE(decoded.value("invalid").toInt(), 0);
    const QJsonArray frames = decoded.value("frames").toArray();
    QCOMPARE(frames.size(), 1);
    const QJsonObject frame = frames.first().toObject();
    QCOMPARE(frame.value("name").toString(), c.name);
    QCOMPARE(frame.value("seq").toInt(), c.seq);
    QCOMPARE(frame.value("sysid").toInt(), c.sysid);
    QCOMPARE(frame.value("compid").toInt(), c.compid);
    QCOMPARE(frame.value("fields").toObject(), c.fields);
    QCOMPARE(frame.value("signed").toBool(), c.sign);
    if (c.sign) {
        QVERIFY(frame.value("signatureMatches").toBool());
        QCOMPARE(frame.value("linkId").toInt(), int(_linkId));
        QCOMPARE(frame.value("timestamp").toString(), QString::number(_signingTimestamp));
    }
}

void MAVLinkInteropTest::framesAreByteIdentical_data()
{
    peerFrameDecodesHere_data();
}

void MAVLinkInteropTest::framesAreByteIdentical()
{
    QFETCH(int, index);
    // Stricter than decoding: it also covers zero trimming, header flags, checksum and, in signed
    // cases, the signature bytes. Hex with spaces keeps a mismatch readable in the failure
    // message.
    QCOMPARE(_ourFrames[index].toHex(' '), _peerFrames[index].toHex(' '));
}

void MAVLinkInteropTest::signedPeerFrameWithWrongKeyIsRejected()
{
    int signedIndex = -1;
    for (int n = 0; n < _cases.size() && signedIndex < 0; ++n) {
        // The loop condition ends the search at the first signed case, so the index found is not
        // overwritten by a later unsigned one.
        signedIndex = _cases[n].sign ? n : -1;
    }
    QVERIFY(signedIndex >= 0);

    mavlink_signing_t signing;
    mavlink_signing_streams_t streams{};
    memset(signing.secret_key, 0x5A, 32);
    MAVLinkTestSupport::resetChannel(_channel);
    mavlink_set_channel_signing(_channel, &signing, &streams);
    int bad = 0;
    const QList<mavlink_message_t> messages = MAVLinkTestSupport::parseBuffer(_channel, _peerFrames[signedIndex], &bad);
    MAVLinkTestSupport::resetChannel(_channel);
    QCOMPARE(messages.size(), 0);
    // The frame has a correct checksum; it is the signature that makes the parser count it as bad
    // instead of delivering it.
    QCOMPARE(bad, 1);
    QCOMPARE(signing.last_status, MAVLINK_SIGNING_STATUS_BAD_SIGNATURE);

    // Without a key installed, signed frames are taken as they are.
    QCOMPARE(MAVLinkTestSupport::parseBuffer(_channel, _peerFrames[signedIndex]).size(), 1);
    MAVLinkTestSupport::resetChannel(_channel);
}

void MAVLinkInteropTest::mavlink1FramesBothWays()
{
    // No setup here: the test expects a channel with no key installed. The parser tells the two
    // protocol versions apart by the first byte of the frame.
    const QList<mavlink_message_t> messages = MAVLinkTestSupport::parseBuffer(_channel, _peerMavlink1Heartbeat);
    MAVLinkTestSupport::resetChannel(_channel);
    QCOMPARE(messages.size(), 1);
    const mavlink_message_t &msg = messages.first();
    QCOMPARE(msg.magic, MAVLINK_STX_MAVLINK1);
    QCOMPARE(int(msg.seq), 77);
    QCOMPARE(int(msg.sysid), 5);
    QCOMPARE(mavlink_msg_heartbeat_get_type(&msg), uint8_t(10));
    QCOMPARE(mavlink_msg_heartbeat_get_custom_mode(&msg), 7u);
    QCOMPARE(mavlink_msg_heartbeat_get_system_status(&msg), uint8_t(3));

    QCOMPARE(_ourMavlink1Heartbeat.at(0), char(MAVLINK_STX_MAVLINK1));
    const QJsonArray frames = _peerDecodedMavlink1.value("frames").toArray();
    QCOMPARE(frames.size(), 1);
    const QJsonObject frame = frames.first().toObject();
    QCOMPARE(frame.value("magic").toInt(), int(MAVLINK_STX_MAVLINK1));
    QCOMPARE(frame.value("seq").toInt(), 78);
    QCOMPARE(frame.value("sysid").toInt(), 6);
    QCOMPARE(frame.value("fields").toObject().value("autopilot").toInt(), 12);
    // This value was not passed when packing, so it shows that the library filled it in for
    // MAVLink 1 as well.
    QCOMPARE(frame.value("fields").toObject().value("mavlink_version").toInt(), 3);
}

void MAVLinkInteropTest::garbageBadAndTruncatedFramesBetweenPeerFrames()
{
    // The peer's frames with line noise between them, each preceded by a copy with a flipped
    // payload bit (bad CRC) and by a copy cut short and followed by enough noise to cover its
    // missing bytes (a truncated frame must not hold the parser up).
    const QByteArray noise = QByteArray::fromHex("00ff123455aa0102");
    QByteArray stream = noise;
    QList<int> expected;
    for (int n = 0; n < _cases.size(); ++n) {
        // Only the unsigned cases go into the stream; expected records their indexes so the
        // decoded messages can be matched up afterwards.
        if (_cases[n].sign) {
            continue;
        }
        QByteArray corrupted = _peerFrames[n];
        // The MAVLink 2 header takes 10 bytes, so index 12 is the third payload byte. In the first
        // HEARTBEAT it changes from 0x01 to 0x11. The start byte and the length stay intact, so
        // the parser still reads a whole frame and fails it on the checksum.
        corrupted[12] = char(corrupted[12] ^ 0x10);
        stream += corrupted + noise;
        // 40 repeats make 320 bytes, more than the 280 of the longest MAVLink 2 frame. The parser
        // takes noise for the missing bytes, fails the checksum and is searching for a start byte
        // again when the intact frame arrives. With too little noise it would swallow part of that
        // frame.
        stream += _peerFrames[n].left(_peerFrames[n].size() / 2) + noise.repeated(40);
        stream += _peerFrames[n] + noise;
        expected.append(n);
    }
    // Seven bytes reach from the start byte to the component id, so the stream ends in the middle
    // of a header.
    stream += _peerFrames.first().left(7);
    int bad = 0;
    const QList<mavlink_message_t> messages = MAVLinkTestSupport::parseBuffer(_channel, stream, &bad);
    // Read before the reset, which would wipe the state. It shows that the parser picked up the
    // last, incomplete frame and is waiting for its message id.
    QCOMPARE(mavlink_get_channel_status(_channel)->parse_state, MAVLINK_PARSE_STATE_GOT_COMPID);
    MAVLinkTestSupport::resetChannel(_channel);
    QCOMPARE(messages.size(), expected.size());
    for (int n = 0; n < expected.size(); ++n) {
        // Messages come out in stream order, so the n-th one belongs to the n-th case that was
        // added.
        QCOMPARE(_cases[expected[n]].toJson(messages[n]), _cases[expected[n]].fields);
    }
    // One bad frame for the flipped bit and one for the cut copy per case: 8 unsigned cases give
    // 16. The unfinished frame at the end is not counted.
    QCOMPARE(bad, 2 * expected.size());
}

void MAVLinkInteropTest::crcExtrasAgreeWithPeer()
{
    // The peer's tables come from its own (older) copy of the definitions: compare the messages
    // that are the same there, by name and length.
    int compared = 0;
    for (auto it = _peerMessages.constBegin(); it != _peerMessages.constEnd(); ++it) {
        const QJsonObject peer = it.value().toObject();
        // Returns null for an id that the C library does not know, so the check below has to come
        // before entry is used.
        const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(it.key().toUInt());
        QVERIFY2(entry, qPrintable(QStringLiteral("%1 (%2) missing").arg(peer.value("name").toString(), it.key())));
        // The length includes extension fields, so a message that has only gained an extension is
        // skipped too, although extensions do not affect the CRC extra.
        if (peer.value("length").toInt() != entry->max_msg_len) {
            continue;
        }
        // The CRC extra is a per-message byte mixed into the checksum. If the two sides disagreed
        // on it, each would reject the other's frames of that type as corrupt.
        QCOMPARE(int(entry->crc_extra), peer.value("crcExtra").toInt());
        ++compared;
    }
    // Keeps the test from passing without comparing much, for example when the peer returns an
    // empty table or most lengths differ.
    QVERIFY2(compared > 320, qPrintable(QString::number(compared)));
}

OBK_REGISTER_TEST(MAVLinkInteropTest);
#include "MAVLinkInteropTest.moc"
