/*
 * Sets up u-blox receivers over the UBX protocol and decodes their output into the position and
 * satellite records. configure() finds the baudrate, identifies the board from MON_VER and then
 * takes either the CFG-VALSET key path or the legacy CFG path, as recorded in _keyInterface.
 * Afterwards receive() passes incoming bytes first to an RTCM extractor, if there is one, and then
 * to the parseChar() state machine. There judgeMessage() picks a verdict once the header is
 * complete, payloadByte() stores the payload and handleMessage() decodes it when the checksum
 * matches. Acks take the same route: waitForAck() calls receive() itself and watches _ackState.
 */
#include "GPSDriverUBX.h"

#include "RtcmFrameExtractor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr uint8_t kSync1 = 0xB5;
constexpr uint8_t kSync2 = 0x62;

// Packs class and id in wire order, class in the low byte, so msg(0x06, 0x8A) is 0x8A06.
// parseChar() builds _rxMessage the same way and an ack payload read as little-endian has the same
// layout, so all three compare directly.
constexpr uint16_t msg(uint8_t cls, uint8_t id)
{
    return static_cast<uint16_t>(cls | (id << 8));
}

constexpr uint16_t NAV_POSLLH = msg(0x01, 0x02);
constexpr uint16_t NAV_STATUS = msg(0x01, 0x03);
constexpr uint16_t NAV_DOP = msg(0x01, 0x04);
constexpr uint16_t NAV_SOL = msg(0x01, 0x06);
constexpr uint16_t NAV_PVT = msg(0x01, 0x07);
constexpr uint16_t NAV_VELNED = msg(0x01, 0x12);
constexpr uint16_t NAV_HPPOSLLH = msg(0x01, 0x14);
constexpr uint16_t NAV_TIMEUTC = msg(0x01, 0x21);
constexpr uint16_t NAV_SVINFO = msg(0x01, 0x30);
constexpr uint16_t NAV_SAT = msg(0x01, 0x35);
constexpr uint16_t NAV_SVIN = msg(0x01, 0x3B);
constexpr uint16_t NAV_RELPOSNED = msg(0x01, 0x3C);
constexpr uint16_t RXM_RTCM = msg(0x02, 0x32);
constexpr uint16_t RXM_SFRBX = msg(0x02, 0x13);
constexpr uint16_t RXM_RAWX = msg(0x02, 0x15);
constexpr uint16_t NAV_TIMEGPS = msg(0x01, 0x20);
constexpr uint16_t INF_ERROR = msg(0x04, 0x00);
constexpr uint16_t INF_WARNING = msg(0x04, 0x01);
constexpr uint16_t INF_NOTICE = msg(0x04, 0x02);
constexpr uint16_t INF_DEBUG = msg(0x04, 0x04);
constexpr uint16_t ACK_NAK = msg(0x05, 0x00);
constexpr uint16_t ACK_ACK = msg(0x05, 0x01);
constexpr uint16_t CFG_PRT = msg(0x06, 0x00);
constexpr uint16_t CFG_MSG = msg(0x06, 0x01);
constexpr uint16_t CFG_RST = msg(0x06, 0x04);
constexpr uint16_t CFG_RATE = msg(0x06, 0x08);
constexpr uint16_t CFG_CFG = msg(0x06, 0x09);
constexpr uint16_t CFG_NAV5 = msg(0x06, 0x24);
constexpr uint16_t CFG_GNSS = msg(0x06, 0x3E);
constexpr uint16_t CFG_TMODE3 = msg(0x06, 0x71);
constexpr uint16_t CFG_VALSET = msg(0x06, 0x8A);
constexpr uint16_t MON_VER = msg(0x0A, 0x04);
constexpr uint16_t MON_HW = msg(0x0A, 0x09);
constexpr uint16_t MON_RF = msg(0x0A, 0x38);

// CFG-MSGOUT keys, UART1 port.
constexpr uint32_t MSGOUT_NAV_PVT = 0x20910007;
constexpr uint32_t MSGOUT_NAV_HPPOSLLH = 0x20910034;
constexpr uint32_t MSGOUT_NAV_DOP = 0x20910039;
constexpr uint32_t MSGOUT_NAV_SAT = 0x20910016;
constexpr uint32_t MSGOUT_NAV_STATUS = 0x2091001b;
constexpr uint32_t MSGOUT_NAV_RELPOSNED = 0x2091008e;
constexpr uint32_t MSGOUT_NAV_SVIN = 0x20910089;
constexpr uint32_t MSGOUT_NAV_TIMEGPS = 0x20910048;
constexpr uint32_t MSGOUT_MON_RF = 0x2091035a;
constexpr uint32_t MSGOUT_RXM_RTCM = 0x20910269;
constexpr uint32_t MSGOUT_RXM_SFRBX = 0x20910232;
constexpr uint32_t MSGOUT_RXM_RAWX = 0x209102a5;
constexpr uint32_t MSGOUT_RTCM_1005 = 0x209102be;
constexpr uint32_t MSGOUT_RTCM_1074 = 0x2091035f;
constexpr uint32_t MSGOUT_RTCM_1077 = 0x209102cd;
constexpr uint32_t MSGOUT_RTCM_1084 = 0x20910364;
constexpr uint32_t MSGOUT_RTCM_1087 = 0x209102d2;
constexpr uint32_t MSGOUT_RTCM_1094 = 0x20910369;
constexpr uint32_t MSGOUT_RTCM_1097 = 0x20910319;
constexpr uint32_t MSGOUT_RTCM_1124 = 0x2091036e;
constexpr uint32_t MSGOUT_RTCM_1127 = 0x209102d7;
constexpr uint32_t MSGOUT_RTCM_1230 = 0x20910304;
constexpr uint32_t MSGOUT_RTCM_4072_0 = 0x209102ff;

// The top hex digit of a key tells the width of its value: 1 and 2 take one byte, 3 takes two and
// 4 takes four. The size given to valsetAdd() has to agree, or the receiver misreads every entry
// that follows.
constexpr uint32_t UART1_STOPBITS = 0x20520002;
constexpr uint32_t UART1_DATABITS = 0x20520003;
constexpr uint32_t UART1_PARITY = 0x20520004;
constexpr uint32_t UART1_BAUDRATE = 0x40520001;
constexpr uint32_t UART1INPROT_UBX = 0x10730001;
constexpr uint32_t UART1INPROT_NMEA = 0x10730002;
constexpr uint32_t UART1INPROT_RTCM3X = 0x10730004;
constexpr uint32_t UART1OUTPROT_UBX = 0x10740001;
constexpr uint32_t UART1OUTPROT_NMEA = 0x10740002;
constexpr uint32_t UART1OUTPROT_RTCM3X = 0x10740004;
constexpr uint32_t UART2_STOPBITS = 0x20530002;
constexpr uint32_t UART2_DATABITS = 0x20530003;
constexpr uint32_t UART2_PARITY = 0x20530004;
constexpr uint32_t UART2_BAUDRATE = 0x40530001;
constexpr uint32_t UART2INPROT_UBX = 0x10750001;
constexpr uint32_t UART2INPROT_NMEA = 0x10750002;
constexpr uint32_t UART2INPROT_RTCM3X = 0x10750004;
constexpr uint32_t UART2OUTPROT_UBX = 0x10760001;
constexpr uint32_t UART2OUTPROT_NMEA = 0x10760002;
constexpr uint32_t UART2OUTPROT_RTCM3X = 0x10760004;
constexpr uint32_t USBINPROT_UBX = 0x10770001;
constexpr uint32_t USBINPROT_NMEA = 0x10770002;
constexpr uint32_t USBINPROT_RTCM3X = 0x10770004;
constexpr uint32_t USBOUTPROT_UBX = 0x10780001;
constexpr uint32_t USBOUTPROT_NMEA = 0x10780002;
constexpr uint32_t USBOUTPROT_RTCM3X = 0x10780004;
constexpr uint32_t I2CINPROT_UBX = 0x10710001;
constexpr uint32_t I2CINPROT_NMEA = 0x10710002;
constexpr uint32_t I2CINPROT_RTCM3X = 0x10710004;
constexpr uint32_t I2COUTPROT_UBX = 0x10720001;
constexpr uint32_t I2COUTPROT_NMEA = 0x10720002;
constexpr uint32_t I2COUTPROT_RTCM3X = 0x10720004;
constexpr uint32_t NAVSPG_FIXMODE = 0x20110011;
constexpr uint32_t NAVSPG_UTCSTANDARD = 0x2011001c;
constexpr uint32_t NAVSPG_DYNMODEL = 0x20110021;
constexpr uint32_t NAVSPG_INFIL_MINCNO = 0x201100a3;
constexpr uint32_t NAVSPG_INFIL_MINELEV = 0x201100a4;
constexpr uint32_t NAVSPG_CONSTR_DGNSSTO = 0x201100c4;
constexpr uint32_t RATE_MEAS = 0x30210001;
constexpr uint32_t RATE_NAV = 0x30210002;
constexpr uint32_t RATE_TIMEREF = 0x20210003;
constexpr uint32_t NAVHPG_DGNSSMODE = 0x20140011;
constexpr uint32_t ITFM_ENABLE = 0x1041000d;
constexpr uint32_t SEC_JAMDET_SENSITIVITY_HI = 0x10f60051;
constexpr uint32_t GPS_L5_HEALTH_OVERRIDE = 0x10320001;
constexpr uint32_t TMODE_MODE = 0x20030001;
constexpr uint32_t TMODE_POS_TYPE = 0x20030002;
constexpr uint32_t TMODE_LAT = 0x40030009;
constexpr uint32_t TMODE_LON = 0x4003000a;
constexpr uint32_t TMODE_HEIGHT = 0x4003000b;
constexpr uint32_t TMODE_LAT_HP = 0x2003000c;
constexpr uint32_t TMODE_LON_HP = 0x2003000d;
constexpr uint32_t TMODE_HEIGHT_HP = 0x2003000e;
constexpr uint32_t TMODE_FIXED_POS_ACC = 0x4003000f;
constexpr uint32_t TMODE_SVIN_MIN_DUR = 0x40030010;
constexpr uint32_t TMODE_SVIN_ACC_LIMIT = 0x40030011;
constexpr uint32_t SIGNAL_SBAS_ENA = 0x10310020;
constexpr uint32_t SIGNAL_SBAS_L1CA_ENA = 0x10310005;
constexpr uint32_t SIGNAL_GPS_ENA = 0x1031001f;
constexpr uint32_t SIGNAL_GAL_ENA = 0x10310021;
constexpr uint32_t SIGNAL_BDS_ENA = 0x10310022;
constexpr uint32_t SIGNAL_GLO_ENA = 0x10310025;

// Tried in this order when the caller gives no baudrate. A given rate that is not in this list
// cannot be found, so configure() fails for it.
constexpr int kBaudrates[] = {38400, 57600, 9600, 115200, 230400, 460800, 921600};
constexpr int kReadChunk = 150;
constexpr unsigned kConfigTimeoutMs = 250;
// Used while probing, where the receiver may still be busy sending other output or restoring its
// defaults.
constexpr unsigned kLongTimeoutMs = 2000;

constexpr double kDegToRad = M_PI / 180.0;

// Copies with memcpy because payload offsets need not be aligned for T. UBX is little-endian and
// no bytes are swapped, so the host has to be little-endian too. The caller must make sure that
// offset + sizeof(T) lies within the payload.
template <typename T> T field(const uint8_t *payload, int offset)
{
    T value;
    std::memcpy(&value, payload + offset, sizeof(T));
    return value;
}

// Counterpart of field() for outgoing payloads, with the same reliance on a little-endian host. T
// is usually spelled out at the call, because it decides how many bytes are written.
template <typename T> void put(uint8_t *buffer, int offset, T value)
{
    std::memcpy(buffer + offset, &value, sizeof(T));
}

// Folds the pair of system id and satellite id into one 8-bit number, with 255 for anything
// outside the listed ranges. System 3 is split in two: satellite 4 becomes 162, while satellite 5
// becomes 33. In system 2, satellite 1 becomes 211.
uint8_t mapSatelliteNumber(uint8_t gnssId, uint8_t svId)
{
    switch (gnssId) {
    case 0:
        return (svId >= 1 && svId <= 32) ? svId : 255;
    case 1:
        return (svId >= 120 && svId <= 158) ? svId : 255;
    case 2:
        return (svId >= 1 && svId <= 36) ? static_cast<uint8_t>(svId + 210) : 255;
    case 3:
        if (svId >= 1 && svId <= 4) {
            return static_cast<uint8_t>(svId + 158);
        }
        return (svId >= 5 && svId <= 37) ? static_cast<uint8_t>(svId + 28) : 255;
    case 4:
        return (svId >= 1 && svId <= 10) ? static_cast<uint8_t>(svId + 172) : 255;
    case 5:
        return (svId >= 1 && svId <= 10) ? static_cast<uint8_t>(svId + 192) : 255;
    case 6:
        return (svId >= 1 && svId <= 32) ? static_cast<uint8_t>(svId + 64) : 255;
    default:
        return 255;
    }
}

// The text after `tag` in a zero-padded string of at most `length` characters, or nullptr.
const char *findTag(const char *text, int length, const char *tag, char *scratch)
{
    // The source may fill all its characters without a terminator, so it is copied and terminated
    // before strstr() runs. scratch therefore needs length + 1 bytes, and the returned pointer
    // points into scratch, which the next call overwrites.
    std::memcpy(scratch, text, static_cast<size_t>(length));
    scratch[length] = '\0';
    const char *found = std::strstr(scratch, tag);
    return found ? found + std::strlen(tag) : nullptr;
}

} // namespace

GPSDriverUBX::GPSDriverUBX(Interface interface, GPSDriverCallback callback, void *callbackUser, sensor_gps_s *gps,
                           satellite_info_s *satelliteInfo, const Options &options)
    : GPSBaseStationSupport(callback, callbackUser), _gps(gps), _satelliteInfo(satelliteInfo), _interface(interface),
      _options(options)
{
    // Only the parser is prepared here; nothing is sent to the receiver before configure() or
    // reset().
    decodeInit();
}

GPSDriverUBX::~GPSDriverUBX() = default;

// Stays false until configure() has succeeded. Heading mode 1 is left out because
// headingModeKeys() sets that receiver up to take its RTCM input on UART2.
bool GPSDriverUBX::wantsRtcmInjection()
{
    return _configured && _options.headingMode != 1;
}

// Modes 2 and 4 are the ones for which headingModeKeys() turns on the moving base RTCM messages,
// on UART2 and UART1 respectively.
bool GPSDriverUBX::isMovingBase()
{
    return _options.headingMode == 2 || _options.headingMode == 4;
}

// Returns 0 once the request has been written, without waiting for an ack, and -2 for an unknown
// restart type or a failed write. The mask alone tells the three types apart; the rest of the
// payload is the same.
int GPSDriverUBX::reset(GPSRestartType restartType)
{
    uint8_t payload[4] = {};
    uint16_t navBbrMask = 0;
    switch (restartType) {
    case GPSRestartType::hot:
        navBbrMask = 0x0000;
        break;
    case GPSRestartType::warm:
        navBbrMask = 0x0001;
        break;
    case GPSRestartType::cold:
        navBbrMask = 0xFFFF;
        break;
    default:
        return -2;
    }
    put<uint16_t>(payload, 0, navBbrMask);
    payload[2] = 1;
    return sendMessage(CFG_RST, payload, sizeof(payload)) ? 0 : -2;
}

// ---------------------------------------------------------------- sending

bool GPSDriverUBX::sendMessage(uint16_t message, const uint8_t *payload, uint16_t length)
{
    uint8_t header[6] = {kSync1, kSync2, static_cast<uint8_t>(message & 0xFF), static_cast<uint8_t>(message >> 8),
                         static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)};
    // The checksum is a running pair of 8-bit sums over class, id, length and payload, without the
    // two sync bytes. An empty MON_VER request sums 0A 04 00 00, which gives A = 0E and B = 34.
    // Overflow wraps on purpose.
    uint8_t checksumA = 0;
    uint8_t checksumB = 0;
    for (int i = 2; i < 6; ++i) {
        checksumA += header[i];
        checksumB += checksumA;
    }
    for (int i = 0; i < length; ++i) {
        checksumA += payload[i];
        checksumB += checksumA;
    }
    if (write(header, sizeof(header)) != static_cast<int>(sizeof(header))) {
        return false;
    }
    // An empty message skips this write and the loop above, so a null payload is fine when length
    // is 0. A short write ends the frame part way and is reported as false.
    if (length > 0 && write(payload, length) != length) {
        return false;
    }
    const uint8_t checksum[2] = {checksumA, checksumB};
    return write(checksum, 2) == 2;
}

bool GPSDriverUBX::sendMessageRate(uint8_t msgClass, uint8_t msgId, uint8_t rate)
{
    const uint8_t payload[3] = {msgClass, msgId, rate};
    return sendMessage(CFG_MSG, payload, sizeof(payload));
}

bool GPSDriverUBX::configureMessageRateAndAck(uint8_t msgClass, uint8_t msgId, uint8_t rate)
{
    if (!sendMessageRate(msgClass, msgId, rate)) {
        return false;
    }
    // The ack names only CFG_MSG, not the message whose rate was set. Requests therefore go out
    // one at a time, each waiting for its own answer.
    return waitForAck(CFG_MSG, kConfigTimeoutMs, true);
}

// Runs receive() until the ack or nak for this message arrives or the time is up; a nak and a
// timeout both give false. receive() may return early for other messages, hence the loop. A
// receive() that starts just before the limit may still run for its own full timeout.
bool GPSDriverUBX::waitForAck(uint16_t message, unsigned timeoutMs, bool)
{
    // Setting this after the request was sent loses nothing, since replies are parsed only inside
    // receive().
    _ackState = AckState::waiting;
    _ackWaitingMessage = message;
    const uint64_t start = monotonicMicros();
    while (_ackState == AckState::waiting && monotonicMicros() < start + uint64_t(timeoutMs) * 1000) {
        receive(timeoutMs);
    }
    const bool acknowledged = _ackState == AckState::acknowledged;
    // Back to idle, so that a late ack for this message changes nothing.
    _ackState = AckState::idle;
    return acknowledged;
}

// Begins a new CFG_VALSET payload with its 4-byte header and drops whatever was collected before.
// Each batch runs valsetStart(), some valsetAdd() calls and then one of the send methods.
void GPSDriverUBX::valsetStart()
{
    std::memset(_valset, 0, 4);
    _valset[1] = 1; // RAM layer
    _valsetLength = 4;
}

// Appends the key and then the low `size` bytes of the value. The check covers both parts before
// either is written, so an entry that does not fit is left out whole and the buffer stays well
// formed.
bool GPSDriverUBX::valsetAdd(uint32_t key, uint32_t value, int size)
{
    if (_valsetLength + 4 + size > static_cast<int>(sizeof(_valset))) {
        qCWarning(GPSDriversLog) << "buf for CFG_VALSET too small";
        return false;
    }
    put<uint32_t>(_valset, _valsetLength, key);
    _valsetLength += 4;
    std::memcpy(_valset + _valsetLength, &value, static_cast<size_t>(size));
    _valsetLength += size;
    return true;
}

// Sets an output rate on the ports in use, starting from the UART1 key. Neighbouring keys belong
// to the other ports: +2 is USB and +3 is SPI. For NAV_PVT, 0x20910007 thus leads to 0x20910009
// and 0x2091000a. Boards 11 and 13 get the UART1 key alone.
void GPSDriverUBX::valsetAddPerPort(uint32_t uart1Key, uint8_t value)
{
    if (_interface == Interface::SPI) {
        valsetAdd(uart1Key + 3, value, 1);
        return;
    }
    valsetAdd(uart1Key, value, 1);
    if (_board != 11 && _board != 13) {
        valsetAdd(uart1Key + 2, value, 1);
    }
}

bool GPSDriverUBX::valsetSend()
{
    return sendMessage(CFG_VALSET, _valset, static_cast<uint16_t>(_valsetLength));
}

// With required set, only an ack counts as success. Without it a nak or timeout is accepted, which
// suits keys that some receivers do not know, but a failed write still returns false.
bool GPSDriverUBX::valsetSendAndAck(bool required)
{
    if (!valsetSend()) {
        return false;
    }
    const bool acknowledged = waitForAck(CFG_VALSET, kConfigTimeoutMs, required);
    return acknowledged || !required;
}

// ---------------------------------------------------------------- configure

void GPSDriverUBX::drain()
{
    // The first reset drops a frame begun at the previous baudrate, and the second drops one begun
    // from stale bytes during the 20 ms read. Without them, old bytes could swallow the start of
    // the next reply.
    decodeInit();
    receive(20);
    decodeInit();
}

// Writes the same baudrate and protocol masks into two 20-byte port blocks, for port ids 1 and 3.
// configure() must have set both masks first.
bool GPSDriverUBX::sendLegacyPort(unsigned baudrate)
{
    uint8_t payload[40] = {};
    for (int block = 0; block < 2; ++block) {
        uint8_t *portBlock = payload + block * 20;
        portBlock[0] = block == 0 ? 1 : 3;
        put<uint32_t>(portBlock, 4, 0x8D0);
        put<uint32_t>(portBlock, 8, baudrate);
        put<uint16_t>(portBlock, 12, _inProtocols);
        put<uint16_t>(portBlock, 14, _outProtocols);
    }
    return sendMessage(CFG_PRT, payload, sizeof(payload));
}

// Probes the candidates until one answers, then asks the receiver to move to the target rate. On
// success baudrate holds the rate that answered and _foundTargetBaudrate the rate requested; the
// caller still has to switch its own side. It also settles _keyInterface.
bool GPSDriverUBX::findBaudrate(unsigned &baudrate, unsigned targetBaudrate)
{
    for (const int candidate : kBaudrates) {
        // A nonzero baudrate limits the search to that one candidate; 0 tries them all.
        if (baudrate > 0 && static_cast<unsigned>(candidate) != baudrate) {
            continue;
        }
        setBaudrate(static_cast<unsigned>(candidate));
        drain();

        if (_restoreDefaults) {
            uint8_t payload[13] = {};
            put<uint32_t>(payload, 0, 0xFFFFFFFF);
            put<uint32_t>(payload, 8, 0xFFFFFFFF);
            if (!sendMessage(CFG_CFG, payload, sizeof(payload)) || !waitForAck(CFG_CFG, kLongTimeoutMs, true)) {
                continue;
            }
        }

        // The first key batch leaves the baudrate alone, so its ack comes back at the rate being
        // probed. An ack proves both that the rate is right and that the receiver understands
        // CFG-VALSET. A silent port costs at least 2 s here plus 250 ms for the legacy attempt, or
        // 15.75 s over seven candidates.
        valsetStart();
        valsetAdd(UART1_STOPBITS, 1, 1);
        valsetAdd(UART1_DATABITS, 0, 1);
        valsetAdd(UART1_PARITY, 0, 1);
        valsetAdd(UART1INPROT_UBX, 1, 1);
        valsetAdd(UART1INPROT_NMEA, 0, 1);
        valsetAdd(UART1OUTPROT_UBX, 1, 1);
        valsetAdd(UART1OUTPROT_NMEA, 0, 1);
        if (valsetSend() && waitForAck(CFG_VALSET, kLongTimeoutMs, true)) {
            _keyInterface = true;
            valsetStart();
            valsetAdd(UART1_BAUDRATE, targetBaudrate, 4);
            // No wait here, because the reply to a baudrate change may come at either rate.
            // configure() gives it time before switching.
            if (valsetSend()) {
                baudrate = static_cast<unsigned>(candidate);
                _foundTargetBaudrate = targetBaudrate;
                return true;
            }
            continue;
        }

        _keyInterface = false;
        // The legacy probe first sets the port to the rate it already has, so the ack stays
        // readable. Only the second message changes the rate.
        if (sendLegacyPort(static_cast<unsigned>(candidate)) && waitForAck(CFG_PRT, kConfigTimeoutMs, true)) {
            // Without a given rate, legacy receivers go to 38400 first. configure() raises board 8
            // to 115200 later, once MON_VER has identified it.
            const unsigned legacyTarget = _givenBaudrate > 0 ? targetBaudrate : 38400;
            if (sendLegacyPort(legacyTarget)) {
                baudrate = static_cast<unsigned>(candidate);
                _foundTargetBaudrate = legacyTarget;
                return true;
            }
        }
    }
    return false;
}

// Turns the requested output rate into a period in milliseconds, rounded down: 8 Hz gives 125 and
// 3 Hz gives 333. With no rate requested the board decides, so _board must be known before this is
// called.
uint16_t GPSDriverUBX::measurementPeriodMs()
{
    if (_options.outputRate > 25) {
        qCWarning(GPSDriversLog, "Rate %u Hz exceeds max, limiting to 25Hz", unsigned(_options.outputRate));
        // The limit is written back to the options, so the warning does not repeat on the next
        // call.
        _options.outputRate = 25;
    }
    if (_options.outputRate > 0) {
        return static_cast<uint16_t>(1000 / _options.outputRate);
    }
    switch (_board) {
    case 9:
        return 125;
    case 10:
    case 12:
        return 200;
    default:
        return 100;
    }
}

// Runs the whole setup and returns 0, or -1 at the first required step that fails. baudrate is
// both input and output: 0 asks for a search, and on a UART it ends up as the rate in use. The
// order matters, as the device setup depends on _keyInterface and _board, which the steps before
// it find out.
int GPSDriverUBX::configure(unsigned &baudrate, const GPSDriverConfig &config)
{
    // While this is false, judgeMessage() lets acks through and keeps navigation data out of the
    // record, and receive() returns after the first useful message. waitForAck() depends on all of
    // that during setup.
    _configured = false;
    _outputMode = config.outputMode;
    _gnssSystems = config.gnssSystems;
    _i2cProtocols = config.i2cProtocols;
    _restoreDefaults = config.restoreDefaults;
    _givenBaudrate = baudrate;
    // Bit 0x01 is UBX and 0x20 is RTCM 3. Output carries RTCM unless only positions are wanted,
    // and input accepts it unless the receiver is purely a base station, so positionAndRtcm gives
    // 0x21 both ways.
    _outProtocols = 0x01 | (_outputMode != GPSOutputMode::positionOnly ? 0x20 : 0);
    _inProtocols = 0x01 | (_outputMode != GPSOutputMode::rtcmOnly ? 0x20 : 0);

    if (_interface == Interface::SPI) {
        valsetStart();
        valsetAdd(0x10640006, 1, 1);
        valsetAdd(0x20640001, 1, 1);
        valsetAdd(0x10790001, 1, 1);
        valsetAdd(0x10790002, 0, 1);
        valsetAdd(0x10790004, _outputMode != GPSOutputMode::rtcmOnly, 1);
        valsetAdd(0x107a0001, 1, 1);
        valsetAdd(0x107a0002, 0, 1);
        valsetAdd(0x107a0004, _outputMode != GPSOutputMode::positionOnly, 1);
        // SPI has no baudrate to search for, so the answer to this one batch decides between the
        // key path and the legacy path.
        _keyInterface = valsetSendAndAck(true);
    } else {
        // Heading modes 3 and 4 carry the moving base corrections over UART1 itself and therefore
        // ask for the highest rate, even if the caller named another one.
        unsigned target = (_options.headingMode == 3 || _options.headingMode == 4) ? 921600
                          : baudrate > 0                                          ? baudrate
                                                                                  : 115200;
        unsigned candidate = baudrate;
        if (!findBaudrate(candidate, target)) {
            return -1;
        }
        // The result is ignored: the ack may already come at the new rate and be unreadable. The
        // wait gives the receiver time to switch before the host does.
        waitForAck(_keyInterface ? CFG_VALSET : CFG_PRT, kConfigTimeoutMs, false);
        if (_foundTargetBaudrate != candidate) {
            setBaudrate(_foundTargetBaudrate);
            drain();
        }
        baudrate = _foundTargetBaudrate;
    }

    // The version reply itself serves as the ack. While it is parsed, payloadByte() and
    // parseMonVerExtension() set _board, which the steps below branch on.
    if (!sendMessage(MON_VER, nullptr, 0) || !waitForAck(MON_VER, kConfigTimeoutMs, true)) {
        return -1;
    }

    // Second step of the legacy rate change, for an automatic search only. The ack is again
    // optional, since it may arrive at the old or the new rate.
    if (_interface == Interface::UART && _givenBaudrate == 0 && _board == 8) {
        if (sendLegacyPort(115200)) {
            waitForAck(CFG_PRT, kConfigTimeoutMs, false);
            setBaudrate(115200);
            baudrate = 115200;
        }
    }

    // The return value is not needed. The call matters because receive() and parseChar() use
    // whatever existingRtcmExtractor() returns, and that may be null.
    if (_outputMode != GPSOutputMode::positionOnly || _options.headingMode == 4 || _options.rawOutput) {
        rtcmExtractor();
    }
    if (existingRtcmExtractor()) {
        existingRtcmExtractor()->reset();
    }
    // Must come before the device setup, because both variants send _options.dynamicModel.
    if (_outputMode == GPSOutputMode::rtcmOnly) {
        _options.dynamicModel = 2;
    }

    const int deviceResult = _keyInterface ? configureDeviceKeys() : configureDeviceLegacy();
    if (deviceResult != 0) {
        return -1;
    }

    switch (_outputMode) {
    case GPSOutputMode::rtcmOnly:
        if ((_keyInterface ? baseStationKeys() : baseStationLegacy()) != 0) {
            return -1;
        }
        break;
    case GPSOutputMode::positionAndRtcm:
        // false keeps the measurement period chosen by the device setup; the base station paths
        // pass true and slow the receiver to one measurement per second.
        if (!activateRtcmOutput(false)) {
            return -1;
        }
        break;
    case GPSOutputMode::positionOnly:
        break;
    }

    // Set last, so that position data reaches the record only after every required step has
    // succeeded.
    _configured = true;
    return 0;
}

// Sends the settings in several batches, because a receiver rejects a whole CFG_VALSET if it does
// not know one of its keys. Keys that exist on some boards only go in a batch of their own or
// behind a board check. Adding such a key to a required batch would make configure() fail
// elsewhere.
int GPSDriverUBX::configureDeviceKeys()
{
    const bool rtcmOnly = _outputMode == GPSOutputMode::rtcmOnly;
    const bool positionOnly = _outputMode == GPSOutputMode::positionOnly;

    if (_board != 11 && _board != 13) {
        valsetStart();
        valsetAdd(UART1INPROT_RTCM3X, !rtcmOnly, 1);
        if (!positionOnly) {
            valsetAdd(UART1OUTPROT_RTCM3X, 1, 1);
        }
        valsetAdd(USBINPROT_UBX, 1, 1);
        valsetAdd(USBINPROT_RTCM3X, !rtcmOnly, 1);
        valsetAdd(USBINPROT_NMEA, 0, 1);
        valsetAdd(USBOUTPROT_UBX, 1, 1);
        if (!positionOnly) {
            valsetAdd(USBOUTPROT_RTCM3X, 1, 1);
        }
        valsetAdd(USBOUTPROT_NMEA, 0, 1);
        if (!valsetSendAndAck(true)) {
            return -1;
        }
    }

    valsetStart();
    valsetAdd(NAVSPG_FIXMODE, 3, 1);
    valsetAdd(NAVSPG_UTCSTANDARD, 3, 1);
    valsetAdd(NAVSPG_DYNMODEL, _options.dynamicModel, 1);
    // For these three options 0 means that the receiver keeps its own value, so the key is not
    // sent at all.
    if (_options.minimumCn0 != 0) {
        valsetAdd(NAVSPG_INFIL_MINCNO, _options.minimumCn0, 1);
    }
    if (_options.minimumElevation != 0) {
        valsetAdd(NAVSPG_INFIL_MINELEV, _options.minimumElevation, 1);
    }
    if (_options.dgnssTimeout != 0) {
        valsetAdd(NAVSPG_CONSTR_DGNSSTO, _options.dgnssTimeout, 1);
    }
    for (uint32_t key : {0x10220001u, 0x10220002u, 0x10220003u, 0x10220004u}) {
        valsetAdd(key, 0, 1);
    }
    valsetAdd(RATE_MEAS, measurementPeriodMs(), 2);
    valsetAdd(RATE_NAV, 1, 2);
    valsetAdd(RATE_TIMEREF, 0, 1);
    if (!valsetSendAndAck(true)) {
        return -1;
    }

    // These settings are tried one at a time with required = false, so a receiver that lacks one
    // still gets the others.
    valsetStart();
    valsetAdd(NAVHPG_DGNSSMODE, 3, 1);
    if (!valsetSendAndAck(false)) {
        return -1;
    }
    valsetStart();
    valsetAdd(ITFM_ENABLE, 1, 1);
    if (!valsetSendAndAck(false)) {
        return -1;
    }
    valsetStart();
    valsetAdd(SEC_JAMDET_SENSITIVITY_HI, _options.jammingSensitivityHigh, 1);
    // Uses waitForAck() directly in order to log a missing ack. Neither outcome stops the setup.
    if (valsetSend() && !waitForAck(CFG_VALSET, kConfigTimeoutMs, false)) {
        qCDebug(GPSDriversLog) << "CFG-SEC-JAMDET_SENSITIVITY_HI not supported by this receiver";
    }

    // 0 means that no choice was made, and the receiver keeps its constellations. Otherwise each
    // listed system is switched on or off explicitly, so one that is left out of the mask is
    // turned off.
    if (_gnssSystems == 0) {
        if (_board == 13 || _board == 14) {
            valsetStart();
            valsetAdd(GPS_L5_HEALTH_OVERRIDE, 1, 1);
            if (!valsetSendAndAck(false)) {
                return -1;
            }
        }
    } else {
        valsetStart();
        valsetAdd(SIGNAL_GPS_ENA, (_gnssSystems & gnssGps) != 0, 1);
        valsetAdd(SIGNAL_GAL_ENA, (_gnssSystems & gnssGalileo) != 0, 1);
        valsetAdd(SIGNAL_BDS_ENA, (_gnssSystems & gnssBeidou) != 0, 1);
        valsetAdd(SIGNAL_GLO_ENA, (_gnssSystems & gnssGlonass) != 0, 1);
        if (!valsetSendAndAck(true)) {
            return -1;
        }
        // SBAS has its own batch with the result ignored, so a refusal cannot undo the
        // constellation choice above.
        valsetStart();
        valsetAdd(SIGNAL_SBAS_ENA, (_gnssSystems & gnssSbas) != 0, 1);
        valsetAdd(SIGNAL_SBAS_L1CA_ENA, (_gnssSystems & gnssSbas) != 0, 1);
        valsetSendAndAck(false);
    }

    valsetStart();
    valsetAddPerPort(MSGOUT_NAV_PVT, 1);
    // The high precision position is read only for fix type 6, where handleMessage() takes it in
    // place of the NAV_PVT position.
    if (_board != 9 && _board != 11 && _board != 13) {
        valsetAddPerPort(MSGOUT_NAV_HPPOSLLH, 1);
    }
    valsetAddPerPort(MSGOUT_NAV_RELPOSNED, (_options.headingMode == 1 || _options.headingMode == 3) ? 1 : 0);
    valsetAddPerPort(MSGOUT_NAV_DOP, 1);
    // Satellite data comes with every tenth solution, or not at all when there is no record to
    // store it in.
    valsetAddPerPort(MSGOUT_NAV_SAT, _satelliteInfo ? 10 : 0);
    valsetAddPerPort(MSGOUT_NAV_STATUS, 1);
    valsetAddPerPort(MSGOUT_MON_RF, 1);
    if (_board == 9 || _board == 10 || _board == 12) {
        valsetAddPerPort(MSGOUT_RXM_RTCM, 1);
    }
    if (!valsetSendAndAck(true)) {
        return -1;
    }
    // From here on judgeMessage() handles NAV_PVT and asks for the older position, velocity and
    // time messages to be turned off.
    _usePvt = true;

    valsetStart();
    // Bits 0 to 2 of the mask select UBX, NMEA and RTCM 3 for input, and bits 3 to 5 the same for
    // output. A mask of 0x09 therefore leaves just UBX in both directions. The RTCM bits are
    // skipped on boards outside the checks.
    valsetAdd(I2CINPROT_UBX, (_i2cProtocols >> 0) & 1, 1);
    valsetAdd(I2CINPROT_NMEA, (_i2cProtocols >> 1) & 1, 1);
    if (_board != 11 && _board != 13) {
        valsetAdd(I2CINPROT_RTCM3X, (_i2cProtocols >> 2) & 1, 1);
    }
    valsetAdd(I2COUTPROT_UBX, (_i2cProtocols >> 3) & 1, 1);
    valsetAdd(I2COUTPROT_NMEA, (_i2cProtocols >> 4) & 1, 1);
    if (_board == 10 || _board == 12) {
        valsetAdd(I2COUTPROT_RTCM3X, (_i2cProtocols >> 5) & 1, 1);
    }
    if (!valsetSendAndAck(true)) {
        return -1;
    }

    return headingModeKeys();
}

// Sets up the ports for two-antenna heading, in one batch sent at the end. Modes 1, 2, 5 and 6 use
// UART2, and modes 3 and 4 run over UART1. Mode 0 without raw output and unknown modes return 0
// and send nothing.
int GPSDriverUBX::headingModeKeys()
{
    // Adds the complete UART2 setup to the current batch, with RTCM input and output as the only
    // variables. It has to run between valsetStart() and the send.
    const auto uart2Setup = [this](uint8_t inRtcm, uint8_t outRtcm) {
        valsetAdd(UART2_STOPBITS, 1, 1);
        valsetAdd(UART2_DATABITS, 0, 1);
        valsetAdd(UART2_PARITY, 0, 1);
        valsetAdd(UART2INPROT_UBX, 0, 1);
        valsetAdd(UART2INPROT_NMEA, 0, 1);
        valsetAdd(UART2OUTPROT_UBX, 0, 1);
        valsetAdd(UART2_BAUDRATE, _options.uart2Baudrate, 4);
        valsetAdd(UART2INPROT_RTCM3X, inRtcm, 1);
        valsetAdd(UART2OUTPROT_RTCM3X, outRtcm, 1);
    };
    // The offset selects the port relative to the UART1 keys, 0 for UART1 and 1 for UART2. Raw
    // output switches from the MSM4 messages to MSM7; the unused set is given rate 0, so both
    // never run together after a change of mode.
    const auto movingBaseSet = [this](uint32_t offset) {
        const uint8_t msm4 = _options.rawOutput ? 0 : 1;
        const uint8_t msm7 = _options.rawOutput ? 1 : 0;
        valsetAdd(MSGOUT_RTCM_1230 + offset, 1, 1);
        for (uint32_t key : {MSGOUT_RTCM_1074, MSGOUT_RTCM_1084, MSGOUT_RTCM_1094, MSGOUT_RTCM_1124}) {
            valsetAdd(key + offset, msm4, 1);
        }
        for (uint32_t key : {MSGOUT_RTCM_1077, MSGOUT_RTCM_1087, MSGOUT_RTCM_1097, MSGOUT_RTCM_1127}) {
            valsetAdd(key + offset, msm7, 1);
        }
        if (_board == 10) {
            valsetAdd(MSGOUT_RTCM_4072_0 + offset, 1, 1);
        }
    };

    valsetStart();
    switch (_options.headingMode) {
    case 0:
        if (!_options.rawOutput) {
            return 0;
        }
        valsetAdd(UART1OUTPROT_UBX, 1, 1);
        valsetAdd(UART1OUTPROT_RTCM3X, 1, 1);
        for (uint32_t key :
             {MSGOUT_RTCM_1230, MSGOUT_RTCM_1077, MSGOUT_RTCM_1087, MSGOUT_RTCM_1097, MSGOUT_RTCM_1127}) {
            valsetAdd(key, 1, 1);
        }
        break;
    case 1:
    case 5:
        valsetAdd(UART1OUTPROT_UBX, 1, 1);
        valsetAdd(UART1OUTPROT_RTCM3X, 0, 1);
        uart2Setup(1, 0);
        break;
    case 2:
        uart2Setup(1, 1);
        movingBaseSet(1);
        break;
    case 3:
    case 4:
        valsetAdd(UART1INPROT_UBX, 1, 1);
        valsetAdd(UART1INPROT_RTCM3X, 1, 1);
        valsetAdd(UART1INPROT_NMEA, 0, 1);
        valsetAdd(UART1OUTPROT_UBX, 1, 1);
        valsetAdd(UART1OUTPROT_RTCM3X, _options.headingMode == 4 ? 1 : 0, 1);
        if (_options.headingMode == 4) {
            movingBaseSet(0);
        }
        break;
    case 6:
        uart2Setup(0, 0);
        // uart2Setup() does not touch the NMEA output key, so it is added here.
        valsetAdd(UART2OUTPROT_NMEA, 1, 1);
        break;
    default:
        return 0;
    }
    return valsetSendAndAck(true) ? 0 : -1;
}

// Setup for receivers that did not accept CFG-VALSET: one CFG message per setting, each
// acknowledged before the next is sent. The rate is fixed at one measurement every 200 ms, and
// _options.outputRate is not consulted.
int GPSDriverUBX::configureDeviceLegacy()
{
    uint8_t rate[6] = {};
    put<uint16_t>(rate, 0, 200);
    put<uint16_t>(rate, 2, 1);
    if (!sendMessage(CFG_RATE, rate, sizeof(rate)) || !waitForAck(CFG_RATE, kConfigTimeoutMs, true)) {
        return -1;
    }

    uint8_t nav5[36] = {};
    put<uint16_t>(nav5, 0, 5);
    nav5[2] = _options.dynamicModel;
    nav5[3] = 2;
    if (!sendMessage(CFG_NAV5, nav5, sizeof(nav5)) || !waitForAck(CFG_NAV5, kConfigTimeoutMs, true)) {
        return -1;
    }

    if (_gnssSystems != 0) {
        // The payload is a 4-byte header plus seven blocks of 8 bytes, 4 + 7 * 8 = 60.
        uint8_t gnss[60] = {};
        gnss[2] = 0xFF;
        gnss[3] = 7;
        struct Block
        {
            uint8_t id, reserved, maximum;
            uint32_t bit;
        };
        const Block blocks[7] = {{0, 8, 16, gnssGps},    {1, 1, 3, gnssSbas},     {2, 4, 8, gnssGalileo},
                                 {3, 8, 16, gnssBeidou}, {4, 0, 0, 0},            {5, 0, 3, gnssGps},
                                 {6, 8, 14, gnssGlonass}};
        for (int i = 0; i < 7; ++i) {
            uint8_t *block = gnss + 4 + i * 8;
            // Id 4 has no selection bit and is therefore always off, while id 5 follows the GPS
            // choice. A block that is off still carries its id with all other bytes zero, which is
            // what disables that system.
            const bool on = blocks[i].bit != 0 && (_gnssSystems & blocks[i].bit) != 0;
            block[0] = blocks[i].id;
            if (on) {
                block[1] = blocks[i].reserved;
                block[2] = blocks[i].maximum;
                put<uint32_t>(block, 4, 0x00010001);
            }
        }
        if (!sendMessage(CFG_GNSS, gnss, sizeof(gnss)) || !waitForAck(CFG_GNSS, kConfigTimeoutMs, true)) {
            return -1;
        }
    }

    // Asking for NAV_PVT doubles as a test. Receivers that refuse it get four older messages
    // instead, and _usePvt tells judgeMessage() which set to decode.
    if (!sendMessageRate(0x01, 0x07, 1)) {
        return -1;
    }
    if (waitForAck(CFG_MSG, kConfigTimeoutMs, true)) {
        _usePvt = true;
    } else {
        _usePvt = false;
        if (!configureMessageRateAndAck(0x01, 0x21, 5) || !configureMessageRateAndAck(0x01, 0x02, 1) ||
            !configureMessageRateAndAck(0x01, 0x06, 1) || !configureMessageRateAndAck(0x01, 0x12, 1)) {
            return -1;
        }
    }
    if (!configureMessageRateAndAck(0x01, 0x03, 1) || !configureMessageRateAndAck(0x01, 0x04, 1) ||
        !configureMessageRateAndAck(0x01, 0x30, _satelliteInfo ? 5 : 0) ||
        !configureMessageRateAndAck(0x0A, 0x09, 1)) {
        return -1;
    }
    return 0;
}

// Turns the receiver into a base station. The RTCM messages go off first, so that no corrections
// go out before the position is settled. A fixed position turns them on again at once, while
// survey-in enables NAV_SVIN reports and leaves the rest to handleSurveyIn().
int GPSDriverUBX::baseStationKeys()
{
    valsetStart();
    for (uint32_t key : {MSGOUT_RTCM_1005, MSGOUT_RTCM_1077, MSGOUT_RTCM_1087, MSGOUT_RTCM_1230, MSGOUT_RTCM_1097,
                         MSGOUT_RTCM_1127}) {
        valsetAddPerPort(key, 0);
    }
    valsetSendAndAck(false);

    valsetStart();
    if (_baseSettingsMode == BaseStationMode::surveyIn) {
        valsetAdd(TMODE_MODE, 1, 1);
        valsetAdd(TMODE_SVIN_MIN_DUR, _surveyInMinimumDuration, 4);
        valsetAdd(TMODE_SVIN_ACC_LIMIT, _surveyInAccuracyLimit, 4);
        valsetAddPerPort(MSGOUT_NAV_SVIN, 5);
        return valsetSendAndAck(true) ? 0 : -1;
    }

    // Scaled to 1e-9 degrees and to 0.1 mm, then split into a coarse part and two extra digits:
    // 47123456789 gives 471234567 and 89. Division and remainder both truncate toward zero, so
    // -47123456789 gives -471234567 and -89, and the parts still add up.
    const int64_t latitude = static_cast<int64_t>(_fixedLatitude * 1e9);
    const int64_t longitude = static_cast<int64_t>(_fixedLongitude * 1e9);
    const int64_t height = static_cast<int64_t>(double(_fixedAltitude) * 1e4);
    valsetAdd(TMODE_MODE, 2, 1);
    valsetAdd(TMODE_POS_TYPE, 1, 1);
    valsetAdd(TMODE_LAT, static_cast<uint32_t>(latitude / 100), 4);
    // The detour through int8_t and uint8_t keeps the two's complement byte; only that byte is
    // copied into the payload.
    valsetAdd(TMODE_LAT_HP, static_cast<uint8_t>(static_cast<int8_t>(latitude % 100)), 1);
    valsetAdd(TMODE_LON, static_cast<uint32_t>(longitude / 100), 4);
    valsetAdd(TMODE_LON_HP, static_cast<uint8_t>(static_cast<int8_t>(longitude % 100)), 1);
    valsetAdd(TMODE_HEIGHT, static_cast<uint32_t>(height / 100), 4);
    valsetAdd(TMODE_HEIGHT_HP, static_cast<uint8_t>(static_cast<int8_t>(height % 100)), 1);
    valsetAdd(TMODE_FIXED_POS_ACC, static_cast<uint32_t>(_fixedAccuracy * 10.0f), 4);
    if (!valsetSendAndAck(true)) {
        return -1;
    }
    return activateRtcmOutput(true) ? 0 : -1;
}

// Legacy counterpart of baseStationKeys(), using the same order of steps. The zeroed CFG_TMODE3
// sent first also shows whether the receiver supports base station work at all.
int GPSDriverUBX::baseStationLegacy()
{
    // Each id is the RTCM message number minus 1000: 0x4D is 77 for 1077 and 0xE6 is 230 for 1230.
    // The acks are not awaited, and they cannot be taken for the CFG_TMODE3 ack below because they
    // name CFG_MSG.
    const uint8_t rtcmIds[] = {0x05, 0x4D, 0x57, 0xE6, 0x61, 0x7F};
    for (uint8_t id : rtcmIds) {
        sendMessageRate(0xF5, id, 0);
    }

    uint8_t tmode3[40] = {};
    if (!sendMessage(CFG_TMODE3, tmode3, sizeof(tmode3))) {
        qCWarning(GPSDriversLog) << "TMODE3 failed. Device w/o base station support?";
        return -1;
    }
    if (!waitForAck(CFG_TMODE3, kConfigTimeoutMs, true)) {
        return -1;
    }

    if (_baseSettingsMode == BaseStationMode::fixedPosition) {
        const int64_t latitude = static_cast<int64_t>(_fixedLatitude * 1e9);
        const int64_t longitude = static_cast<int64_t>(_fixedLongitude * 1e9);
        const int64_t height = static_cast<int64_t>(double(_fixedAltitude) * 1e4);
        // The buffer is still all zero from the first message, so both branches fill in just the
        // fields they need. The coordinates are split as in baseStationKeys().
        put<uint16_t>(tmode3, 2, 0x0102);
        put<int32_t>(tmode3, 4, static_cast<int32_t>(latitude / 100));
        put<int32_t>(tmode3, 8, static_cast<int32_t>(longitude / 100));
        put<int32_t>(tmode3, 12, static_cast<int32_t>(height / 100));
        put<int8_t>(tmode3, 16, static_cast<int8_t>(latitude % 100));
        put<int8_t>(tmode3, 17, static_cast<int8_t>(longitude % 100));
        put<int8_t>(tmode3, 18, static_cast<int8_t>(height % 100));
        put<uint32_t>(tmode3, 20, static_cast<uint32_t>(_fixedAccuracy * 10.0f));
        if (!sendMessage(CFG_TMODE3, tmode3, sizeof(tmode3)) || !waitForAck(CFG_TMODE3, kConfigTimeoutMs, true)) {
            return -1;
        }
        return activateRtcmOutput(true) ? 0 : -1;
    }

    put<uint16_t>(tmode3, 2, 1);
    put<uint32_t>(tmode3, 24, _surveyInMinimumDuration);
    put<uint32_t>(tmode3, 28, _surveyInAccuracyLimit);
    if (!sendMessage(CFG_TMODE3, tmode3, sizeof(tmode3)) || !waitForAck(CFG_TMODE3, kConfigTimeoutMs, true)) {
        return -1;
    }
    // Survey-in progress now arrives as NAV_SVIN, and handleSurveyIn() acts when it is complete.
    return configureMessageRateAndAck(0x01, 0x3B, 5) ? 0 : -1;
}

// Starts the correction messages and stops the NAV_SVIN reports, which are no longer needed once
// the position is known. The key path waits for an ack, while the legacy path reports only whether
// the writes succeeded.
bool GPSDriverUBX::activateRtcmOutput(bool setMeasurementPeriod)
{
    if (_keyInterface) {
        valsetStart();
        if (setMeasurementPeriod) {
            valsetAdd(RATE_MEAS, 1000, 2);
        }
        for (uint32_t key : {MSGOUT_RTCM_1005, MSGOUT_RTCM_1077, MSGOUT_RTCM_1087, MSGOUT_RTCM_1230,
                             MSGOUT_RTCM_1097, MSGOUT_RTCM_1127}) {
            valsetAddPerPort(key, 1);
        }
        valsetAddPerPort(MSGOUT_NAV_SVIN, 0);
        return valsetSendAndAck(true);
    }

    if (setMeasurementPeriod) {
        uint8_t rate[6] = {};
        put<uint16_t>(rate, 0, 1000);
        put<uint16_t>(rate, 2, 1);
        if (!sendMessage(CFG_RATE, rate, sizeof(rate))) {
            return false;
        }
    }
    sendMessageRate(0x01, 0x3B, 0);
    // The second number is the rate: message 1005 goes out with every fifth solution and the
    // others with each one.
    const uint8_t rtcm[6][2] = {{0x05, 5}, {0x4D, 1}, {0x57, 1}, {0xE6, 1}, {0x61, 1}, {0x7F, 1}};
    for (const auto &entry : rtcm) {
        if (!sendMessageRate(0xF5, entry[0], entry[1])) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- receive

int GPSDriverUBX::receive(unsigned timeoutMs)
{
    uint8_t buffer[kReadChunk];
    int result = 0;
    const uint64_t deadline = monotonicMicros() + uint64_t(timeoutMs) * 1000;

    while (true) {
        // The flags are checked only between chunks, so several messages in one chunk are merged
        // into one result.
        if (!_configured && result != 0) {
            _gotPosition = false;
            _gotVelocity = false;
            return result;
        }
        if (_configured && _gotPosition && _gotVelocity) {
            _gotPosition = false;
            _gotVelocity = false;
            return result;
        }
        if (monotonicMicros() > deadline) {
            return -1;
        }
        // Once half of an epoch is there, the other half should follow closely, so reads become
        // short. The deadline above still bounds the whole call.
        const int readTimeout = (_gotPosition || _gotVelocity) ? 8 : static_cast<int>(timeoutMs);
        const int count = read(buffer, sizeof(buffer), readTimeout);
        if (count < 0) {
            qCDebug(GPSDriversLog) << "ubx poll_or_read err";
            return -1;
        }
        RtcmFrameExtractor *extractor = existingRtcmExtractor();
        for (int i = 0; i < count; ++i) {
            // The extractor sees a byte before the UBX parser does. When it completes an RTCM
            // frame, the parser is reset and does not get that last byte, because what it took for
            // a UBX frame was part of the RTCM data.
            if (extractor && extractor->addByte(buffer[i])) {
                gotRtcmMessage(extractor->frame(), extractor->frameSize());
                extractor->reset();
                decodeInit();
                continue;
            }
            result |= parseChar(buffer[i]);
        }
    }
}

// Returns to the search for the first sync byte and clears the sums and counters. _rxMessage and
// _judgement keep their old values, as the next header overwrites both.
void GPSDriverUBX::decodeInit()
{
    _decodeState = DecodeState::sync1;
    _rxChecksumA = 0;
    _rxChecksumB = 0;
    _rxLength = 0;
    _rxCount = 0;
}

// The same sums as in sendMessage(). They must run over class, id, length and payload in order,
// since B depends on the position of each byte.
void GPSDriverUBX::addChecksum(uint8_t byte)
{
    _rxChecksumA = static_cast<uint8_t>(_rxChecksumA + byte);
    _rxChecksumB = static_cast<uint8_t>(_rxChecksumB + _rxChecksumA);
}

// Advances the frame state machine by one byte and returns 0 for every byte except, possibly, the
// last one of a valid frame, where it returns the result of handleMessage().
int GPSDriverUBX::parseChar(uint8_t byte)
{
    switch (_decodeState) {
    case DecodeState::sync1:
        if (byte == kSync1) {
            _decodeState = DecodeState::sync2;
        }
        return 0;
    case DecodeState::sync2:
        if (byte == kSync2) {
            _decodeState = DecodeState::cls;
        } else {
            decodeInit();
        }
        return 0;
    case DecodeState::cls:
        addChecksum(byte);
        _rxMessage = byte;
        _decodeState = DecodeState::id;
        return 0;
    case DecodeState::id:
        addChecksum(byte);
        _rxMessage |= static_cast<uint16_t>(byte << 8);
        _decodeState = DecodeState::length1;
        return 0;
    case DecodeState::length1:
        addChecksum(byte);
        _rxLength = byte;
        _decodeState = DecodeState::length2;
        return 0;
    case DecodeState::length2:
        addChecksum(byte);
        _rxLength |= static_cast<uint16_t>(byte << 8);
        _rxCount = 0;
        _satelliteBlock = 0;
        // Judged before any payload byte is read. Discard and disable go straight back to looking
        // for a sync, so the payload that follows is scanned as ordinary input; ignore reads the
        // payload and checks it without storing anything.
        judgeMessage();
        if (_judgement == Judgement::discard) {
            decodeInit();
        } else if (_judgement == Judgement::disable) {
            disableMessage();
            decodeInit();
        } else {
            // Without a payload the next byte is already the checksum; waiting in the payload
            // state would consume it.
            _decodeState = _rxLength > 0 ? DecodeState::payload : DecodeState::checksumA;
        }
        return 0;
    case DecodeState::payload:
        addChecksum(byte);
        if (_judgement == Judgement::handle) {
            payloadByte(byte);
        }
        // Counted after payloadByte(), which therefore finds the index of the current byte in
        // _rxCount, starting at 0.
        if (++_rxCount >= _rxLength) {
            _decodeState = DecodeState::checksumA;
        }
        return 0;
    case DecodeState::checksumA:
        if (byte != _rxChecksumA) {
            decodeInit();
        } else {
            _decodeState = DecodeState::checksumB;
        }
        return 0;
    case DecodeState::checksumB: {
        int result = 0;
        if (byte == _rxChecksumB) {
            if (_judgement == Judgement::handle) {
                result = handleMessage();
            }
            // A valid UBX frame proves that whatever the extractor had begun to collect from these
            // bytes was no RTCM frame.
            if (RtcmFrameExtractor *extractor = existingRtcmExtractor()) {
                extractor->reset();
            }
        }
        decodeInit();
        return result;
    }
    }
    return 0;
}

// Decides what to do with a message from its id and length alone. The length checks matter because
// handleMessage() reads fixed offsets and relies on them. Ids not listed are turned off at the
// receiver to save bandwidth.
void GPSDriverUBX::judgeMessage()
{
    // For messages that NAV_PVT replaces: handled only when NAV_PVT is unavailable, and otherwise
    // disabled. Before setup is complete they are read and dropped.
    const auto patternA = [this](bool lengthOk) {
        if (!lengthOk) {
            return Judgement::discard;
        }
        if (!_configured) {
            return Judgement::ignore;
        }
        return _usePvt ? Judgement::disable : Judgement::handle;
    };
    const auto patternB = [this](bool lengthOk) {
        if (!lengthOk) {
            return Judgement::discard;
        }
        return _configured ? Judgement::handle : Judgement::ignore;
    };

    switch (_rxMessage) {
    case NAV_PVT:
        if (_rxLength != 84 && _rxLength != 92) {
            _judgement = Judgement::discard;
        } else if (!_configured) {
            _judgement = Judgement::ignore;
        } else {
            _judgement = _usePvt ? Judgement::handle : Judgement::disable;
        }
        break;
    case NAV_POSLLH:
        _judgement = patternA(_rxLength == 28);
        break;
    case NAV_SOL:
        _judgement = patternA(_rxLength == 52);
        break;
    case NAV_VELNED:
        _judgement = patternA(_rxLength == 36);
        break;
    case NAV_TIMEUTC:
        _judgement = patternA(_rxLength == 20);
        break;
    case NAV_STATUS:
        _judgement = patternB(_rxLength == 16);
        break;
    case NAV_DOP:
        _judgement = patternB(_rxLength == 18);
        break;
    case NAV_HPPOSLLH:
        _judgement = patternB(_rxLength == 36);
        break;
    case NAV_SVIN:
        _judgement = patternB(_rxLength == 40);
        break;
    case NAV_RELPOSNED:
        _judgement = patternB(_rxLength == 64);
        break;
    case RXM_RTCM:
        _judgement = patternB(_rxLength == 8);
        break;
    case MON_HW:
        _judgement = patternB(_rxLength == 56 || _rxLength == 60 || _rxLength == 68);
        break;
    case MON_RF:
        // A 4-byte header followed by at least one 24-byte block, so 28, 52 and 76 are valid. Only
        // the first block is decoded.
        _judgement = patternB(_rxLength >= 28 && (_rxLength - 4) % 24 == 0);
        break;
    case NAV_SVINFO:
    case NAV_SAT:
        // Without a satellite record the message never gets the handle verdict, so payloadByte(),
        // storeSatellite() and handleMessage() can use the pointer unchecked.
        if (!_satelliteInfo) {
            _judgement = Judgement::disable;
        } else if (!_configured) {
            _judgement = Judgement::ignore;
        } else {
            // Cleared here, before the first block arrives, because the blocks are written to the
            // record while the payload is still coming in.
            std::memset(_satelliteInfo, 0, sizeof(*_satelliteInfo));
            _judgement = Judgement::handle;
        }
        break;
    case INF_ERROR:
    case INF_WARNING:
    case INF_NOTICE:
    case INF_DEBUG:
        if (_rxLength > 91) {
            _rxLength = 91;
        }
        _judgement = Judgement::handle;
        break;
    case ACK_NAK:
    case ACK_ACK:
        if (_rxLength != 2) {
            _judgement = Judgement::discard;
        } else {
            // Acks are looked at only while setup is running, which is when configure() waits for
            // them.
            _judgement = _configured ? Judgement::ignore : Judgement::handle;
        }
        break;
    case MON_VER:
        _judgement = Judgement::handle;
        break;
    default:
        _judgement = Judgement::disable;
        break;
    }
}

// Asks the receiver to stop sending the current message, at most once per second, so that a flood
// of unwanted messages does not cause a flood of requests. It does not wait for an ack, since it
// runs inside receive().
void GPSDriverUBX::disableMessage()
{
    const uint64_t now = monotonicMicros();
    if (_lastDisableMicros != 0 && now < _lastDisableMicros + 1000000) {
        return;
    }
    if (_keyInterface) {
        if (!_configured) {
            return;
        }
        // The key interface needs a separate key per message, and only these three are mapped.
        // Other ids return before the timestamp is set, so they do not use up the one request per
        // second.
        uint32_t key = 0;
        switch (_rxMessage) {
        case RXM_SFRBX:
            key = MSGOUT_RXM_SFRBX;
            break;
        case RXM_RAWX:
            key = MSGOUT_RXM_RAWX;
            break;
        case NAV_TIMEGPS:
            key = MSGOUT_NAV_TIMEGPS;
            break;
        default:
            return;
        }
        _lastDisableMicros = now;
        valsetStart();
        valsetAddPerPort(key, 0);
        valsetSend();
        return;
    }
    _lastDisableMicros = now;
    sendMessageRate(static_cast<uint8_t>(_rxMessage & 0xFF), static_cast<uint8_t>(_rxMessage >> 8), 0);
}

// Stores one payload byte. MON_VER and the satellite messages can be longer than the buffer, so
// they are processed piece by piece, each piece overwriting the one before; everything else is
// collected whole for handleMessage().
void GPSDriverUBX::payloadByte(uint8_t byte)
{
    const uint16_t index = _rxCount;
    switch (_rxMessage) {
    case MON_VER:
        if (index < 40) {
            _payload[index] = byte;
            // The first 40 bytes end with a 10-character hardware version. strncmp() runs up to
            // the terminator, so a version has to match completely, and an unknown one leaves
            // _board at 0.
            if (index == 39) {
                char hardware[11] = {};
                std::memcpy(hardware, _payload + 30, 10);
                struct BoardEntry
                {
                    const char *version;
                    uint8_t board;
                };
                const BoardEntry boards[] = {{"00040005", 5}, {"00040007", 6}, {"00070000", 7}, {"00080000", 8},
                                             {"00190000", 9}, {"000A0000", 11}, {"000B0000", 14}};
                _board = 0;
                for (const BoardEntry &entry : boards) {
                    if (std::strncmp(hardware, entry.version, 10) == 0) {
                        _board = entry.board;
                    }
                }
                if (_board == 0) {
                    qCDebug(GPSDriversLog, "unknown board hw: %s", hardware);
                }
            }
        } else {
            // Extensions of 30 characters follow the first 40 bytes. Index 69 gives offset 29,
            // which completes the first of them and has it parsed before index 70 overwrites it.
            const int offset = (index - 40) % 30;
            _payload[offset] = byte;
            if (offset == 29) {
                parseMonVerExtension();
            }
        }
        return;
    case NAV_SVINFO:
    case NAV_SAT: {
        const int headerSize = 8;
        const int blockSize = _rxMessage == NAV_SAT ? 12 : 12;
        if (index < headerSize) {
            _payload[index] = byte;
            if (index == headerSize - 1) {
                // The two messages keep their satellite count in different header bytes. It is
                // capped at the size of the record, and storeSatellite() uses the capped value as
                // its limit.
                const uint8_t count = _rxMessage == NAV_SAT ? _payload[5] : _payload[4];
                _satelliteInfo->count = std::min<uint8_t>(count, satellite_info_s::SAT_INFO_MAX_SATELLITES);
            }
            return;
        }
        // Blocks of 12 bytes start after the 8-byte header, so index 19 gives offset 11 and
        // completes block 0.
        const int offset = (index - headerSize) % blockSize;
        _payload[offset] = byte;
        if (offset == blockSize - 1) {
            storeSatellite(_satelliteBlock++);
        }
        return;
    }
    default:
        // Bytes beyond the buffer are not stored, but parseChar() still counts them and adds them
        // to the checksum.
        if (index < sizeof(_payload)) {
            _payload[index] = byte;
        }
        return;
    }
}

// Refines _board from one extension string, because hardware version 00190000 covers several
// modules. It runs once per extension, and each rule requires the unrefined value 9 or 11, so the
// first match stays: after HPGL1L5 has made it 12, a module name with F9P no longer changes it.
void GPSDriverUBX::parseMonVerExtension()
{
    char scratch[31];
    const char *text = reinterpret_cast<const char *>(_payload);
    if (const char *value = findTag(text, 30, "FWVER=", scratch)) {
        qCDebug(GPSDriversLog, "u-blox firmware version: %s", value);
        if (_board == 9 && std::strstr(value, "HPGL1L5")) {
            _board = 12;
        }
    }
    if (const char *value = findTag(text, 30, "PROTVER=", scratch)) {
        qCDebug(GPSDriversLog, "u-blox protocol version: %s", value);
    }
    if (const char *value = findTag(text, 30, "MOD=", scratch)) {
        if (_board == 9 && std::strstr(scratch, "F9P")) {
            _board = 10;
        } else if (_board == 11 && std::strstr(scratch, "DAN-F10N")) {
            _board = 13;
        }
        qCDebug(GPSDriversLog, "u-blox module: %s", value);
    }
}

void GPSDriverUBX::storeSatellite(int index)
{
    // Blocks beyond the capped count are dropped here, which keeps the array writes in range.
    if (index >= _satelliteInfo->count) {
        return;
    }
    if (_rxMessage == NAV_SVINFO) {
        const uint8_t svid = _payload[1];
        _satelliteInfo->sv_id[index] = svid;
        _satelliteInfo->used[index] = _payload[2] & 0x01;
        _satelliteInfo->elevation_deg[index] = _payload[5];
        // Scales 0 to 360 degrees onto 0 to 255 so that the azimuth fits one byte; 180 degrees
        // becomes 127.
        _satelliteInfo->azimuth[index] = static_cast<uint8_t>(field<int16_t>(_payload, 6) * 255.0f / 360.0f);
        _satelliteInfo->cn0[index] = _payload[4];
        _satelliteInfo->prn[index] = svid;
        return;
    }
    const uint8_t number = mapSatelliteNumber(_payload[0], _payload[1]);
    _satelliteInfo->sv_id[index] = number;
    _satelliteInfo->prn[index] = number;
    _satelliteInfo->cn0[index] = _payload[2];
    _satelliteInfo->elevation_deg[index] = _payload[3];
    _satelliteInfo->azimuth[index] = static_cast<uint8_t>(field<int16_t>(_payload, 4) * 255.0f / 360.0f);
    _satelliteInfo->used[index] = (field<uint32_t>(_payload, 8) >> 3) & 0x01;
}

// Decodes a complete message whose checksum has matched. Returns 1 for a useful message, 2 for
// satellite data and 0 when there is nothing to report; receive() combines these values. Offsets
// are those of the payload, without the frame header.
int GPSDriverUBX::handleMessage()
{
    const uint8_t *p = _payload;
    int result = 0;
    switch (_rxMessage) {
    case ACK_ACK:
        // Only the ack for the awaited message counts. The result is 1 in any case, which ends
        // receive() and lets waitForAck() look again.
        if (_ackState == AckState::waiting && (p[0] | (p[1] << 8)) == _ackWaitingMessage) {
            _ackState = AckState::acknowledged;
        }
        result = 1;
        break;
    case ACK_NAK:
        if (_ackState == AckState::waiting && (p[0] | (p[1] << 8)) == _ackWaitingMessage) {
            _ackState = AckState::notAcknowledged;
        }
        result = 1;
        break;
    case MON_VER:
        if (_ackState == AckState::waiting && _ackWaitingMessage == MON_VER) {
            _ackState = AckState::acknowledged;
        }
        result = 1;
        break;
    case INF_ERROR:
    case INF_WARNING: {
        // One byte longer than the most that is copied, and zeroed, so the text is always
        // terminated.
        char text[92] = {};
        std::memcpy(text, p, std::min<size_t>(_rxLength, sizeof(text) - 1));
        qCWarning(GPSDriversLog, "ubx msg: %s", text);
        break;
    }
    case INF_NOTICE:
    case INF_DEBUG:
        break;
    case NAV_POSLLH:
        _gps->longitude_deg = field<int32_t>(p, 4) * 1e-7;
        _gps->latitude_deg = field<int32_t>(p, 8) * 1e-7;
        _gps->altitude_ellipsoid_m = field<int32_t>(p, 12) * 1e-3;
        _gps->altitude_msl_m = field<int32_t>(p, 16) * 1e-3;
        _gps->horizontal_accuracy_m = field<uint32_t>(p, 20) * 1e-3f;
        _gps->vertical_accuracy_m = field<uint32_t>(p, 24) * 1e-3f;
        _gps->timestamp = monotonicMicros();
        _gotPosition = true;
        result = 1;
        break;
    case NAV_SOL:
        _gps->fix_type = p[10];
        _gps->speed_accuracy_m_s = field<uint32_t>(p, 40) * 1e-2f;
        _gps->satellites_used = p[47];
        result = 1;
        break;
    case NAV_PVT: {
        const uint8_t flags = p[21];
        // Later checks override earlier ones: basic fix, then 4 for differential, 5 for a floating
        // and 6 for a fixed carrier solution. Flags of 0x83 have the two low bits set and 2 in the
        // top two bits, so the type goes through 4 and ends at 6.
        if (!(flags & 0x01)) {
            _gps->fix_type = 0;
            _gps->velocity_valid = false;
        } else {
            _gps->fix_type = p[20];
            if (flags & 0x02) {
                _gps->fix_type = 4;
            }
            const uint8_t carrierSolution = (flags >> 6) & 0x03;
            if (carrierSolution == 1) {
                _gps->fix_type = 5;
            } else if (carrierSolution == 2) {
                _gps->fix_type = 6;
            }
            _gps->velocity_valid = true;
        }
        _gps->satellites_used = p[23];
        // With fix type 6 the position is left to NAV_HPPOSLLH, which is more precise and sets
        // _gotPosition itself. Writing it here as well would replace the finer value with a
        // coarser one.
        if (_gps->fix_type < 6) {
            _gps->longitude_deg = field<int32_t>(p, 24) * 1e-7;
            _gps->latitude_deg = field<int32_t>(p, 28) * 1e-7;
            _gps->altitude_ellipsoid_m = field<int32_t>(p, 32) * 1e-3;
            _gps->altitude_msl_m = field<int32_t>(p, 36) * 1e-3;
            _gps->horizontal_accuracy_m = field<uint32_t>(p, 40) * 1e-3f;
            _gps->vertical_accuracy_m = field<uint32_t>(p, 44) * 1e-3f;
            _gotPosition = true;
        }
        _gps->speed_accuracy_m_s = field<uint32_t>(p, 68) * 1e-3f;
        _gps->ground_speed_m_s = field<int32_t>(p, 60) * 1e-3f;
        _gps->velocity_north_m_s = field<int32_t>(p, 48) * 1e-3f;
        _gps->velocity_east_m_s = field<int32_t>(p, 52) * 1e-3f;
        _gps->velocity_down_m_s = field<int32_t>(p, 56) * 1e-3f;
        _gps->course_over_ground_rad = static_cast<float>(field<int32_t>(p, 64) * 1e-5 * kDegToRad);
        _gps->course_accuracy_rad = static_cast<float>(field<uint32_t>(p, 72) * 1e-5 * kDegToRad);
        // The clock is set only when all three validity bits are present.
        if ((p[11] & 0x07) == 0x07) {
            setClock(_gps, field<uint16_t>(p, 4), p[6], p[7], p[8], p[9], p[10], field<int32_t>(p, 16));
        }
        _gps->timestamp = monotonicMicros();
        _lastTimingMicros = _gps->timestamp;
        _gotVelocity = true;
        result = 1;
        break;
    }
    case NAV_STATUS:
        _gps->spoofing_state = (p[7] >> 3) & 0x03;
        result = 1;
        break;
    case NAV_DOP:
        _gps->hdop = field<uint16_t>(p, 12) * 0.01f;
        _gps->vdop = field<uint16_t>(p, 10) * 0.01f;
        result = 1;
        break;
    case NAV_VELNED:
        _gps->velocity_north_m_s = field<int32_t>(p, 4) * 1e-2f;
        _gps->velocity_east_m_s = field<int32_t>(p, 8) * 1e-2f;
        _gps->velocity_down_m_s = field<int32_t>(p, 12) * 1e-2f;
        _gps->ground_speed_m_s = field<uint32_t>(p, 20) * 1e-2f;
        _gps->course_over_ground_rad = static_cast<float>(field<int32_t>(p, 24) * 1e-5 * kDegToRad);
        _gps->course_accuracy_rad = static_cast<float>(field<uint32_t>(p, 32) * 1e-5 * kDegToRad);
        _gps->velocity_valid = true;
        _gotVelocity = true;
        result = 1;
        break;
    case NAV_HPPOSLLH:
        // Relies on the fix type that NAV_PVT stored earlier in the epoch. Returning directly
        // leaves _gotPosition and the timing untouched.
        if (p[3] != 0 || _gps->fix_type != 6) {
            return 0;
        }
        // Adds the signed fine part in 1e-9 degrees to the coarse part in 1e-7: 471234567 and 89
        // give 47.123456789. Heights work alike, in millimetres and 0.1 mm.
        _gps->latitude_deg = field<int32_t>(p, 12) * 1e-7 + static_cast<int8_t>(p[25]) * 1e-9;
        _gps->longitude_deg = field<int32_t>(p, 8) * 1e-7 + static_cast<int8_t>(p[24]) * 1e-9;
        _gps->altitude_msl_m = field<int32_t>(p, 20) * 1e-3 + static_cast<int8_t>(p[27]) * 1e-4;
        _gps->altitude_ellipsoid_m = field<int32_t>(p, 16) * 1e-3 + static_cast<int8_t>(p[26]) * 1e-4;
        _gps->horizontal_accuracy_m = field<uint32_t>(p, 28) * 1e-4f;
        _gps->vertical_accuracy_m = field<uint32_t>(p, 32) * 1e-4f;
        _gps->timestamp = monotonicMicros();
        _gotPosition = true;
        result = 1;
        break;
    case NAV_TIMEUTC:
        if (p[19] & 0x04) {
            setClock(_gps, field<uint16_t>(p, 12), p[14], p[15], p[16], p[17], p[18], field<int32_t>(p, 8));
        }
        _lastTimingMicros = monotonicMicros();
        result = 1;
        break;
    case NAV_SVINFO:
    case NAV_SAT:
        // Stamped only after the checksum has matched, although the blocks themselves were stored
        // while they came in.
        _satelliteInfo->timestamp = monotonicMicros();
        result = 2;
        break;
    case RXM_RTCM:
        _gps->rtcm_crc_failed = p[1] & 0x01;
        _gps->rtcm_message_used = (p[1] >> 1) & 0x03;
        result = 1;
        break;
    case MON_HW:
        if (_rxLength == 60 || _rxLength == 68) {
            _gps->noise_per_ms = field<uint16_t>(p, 16);
            _gps->agc_count = field<uint16_t>(p, 18);
            // The field moves with the message length, from byte 45 in the 60-byte form to byte 53
            // in the 68-byte form.
            _gps->jamming_indicator = p[_rxLength == 60 ? 45 : 53];
            result = 1;
        }
        break;
    case MON_RF:
        _gps->jamming_state = p[5];
        _gps->noise_per_ms = field<uint16_t>(p, 16);
        _gps->jamming_indicator = p[20];
        result = 1;
        break;
    case NAV_SVIN:
        result = handleSurveyIn();
        break;
    case NAV_RELPOSNED:
        result = handleRelativePosition();
        break;
    default:
        break;
    }
    if (result != 0 && _rxMessage != ACK_ACK && _rxMessage != ACK_NAK && _rxMessage != MON_VER) {
        // The distance from the last position timestamp to the last time message. It is 0 right
        // after NAV_PVT, which sets both, and -2000 when NAV_HPPOSLLH follows 2000 microseconds
        // later.
        _gps->time_relative_us = static_cast<int32_t>(int64_t(_lastTimingMicros) - int64_t(_gps->timestamp));
    }
    return result;
}

// Converts the surveyed mean position from earth-centred coordinates to latitude, longitude and
// altitude and reports the progress.
int GPSDriverUBX::handleSurveyIn()
{
    const uint8_t *p = _payload;
    // Centimetres plus a signed fine part in hundredths of a centimetre, converted to metres:
    // 123456 and 78 give 1234.5678.
    const double x = (field<int32_t>(p, 12) + static_cast<int8_t>(p[24]) * 0.01) * 0.01;
    const double y = (field<int32_t>(p, 16) + static_cast<int8_t>(p[25]) * 0.01) * 0.01;
    const double z = (field<int32_t>(p, 20) + static_cast<int8_t>(p[26]) * 0.01) * 0.01;

    constexpr double a = 6378137.0;
    constexpr double b = 6356752.314245179;
    constexpr double e2 = 0.0066943799901414;
    const double pXY = std::sqrt(x * x + y * y);
    // Closed-form conversion on the WGS84 ellipsoid, without iteration: an auxiliary angle first,
    // then the latitude from it. The two long constants below are the squared eccentricities
    // multiplied by the matching half axis.
    const double theta = std::atan2(z * a, pXY * b);
    const double sinT = std::sin(theta);
    const double cosT = std::cos(theta);
    const double latitude = std::atan2(z + 42841.311513313565 * sinT * sinT * sinT,
                                       pXY - 42697.6727071805 * cosT * cosT * cosT);
    const double sinLat = std::sin(latitude);
    const double n = a / std::sqrt(1 - e2 * sinLat * sinLat);
    const double altitude = pXY / std::cos(latitude) - n;
    const double longitude = std::atan2(y, x);

    const bool valid = p[36] & 0x01;
    const bool active = p[37] & 0x01;
    SurveyInReport report{};
    report.latitudeDeg = latitude * 57.29577951308232;
    report.longitudeDeg = longitude * 57.29577951308232;
    report.altitudeM = static_cast<float>(altitude);
    // The receiver reports tenths of a millimetre; integer division drops the last digit, so 1234
    // becomes 123.
    report.meanAccuracyMm = field<uint32_t>(p, 28) / 10;
    report.durationS = field<uint32_t>(p, 8);
    report.flags = static_cast<uint8_t>((valid ? 1 : 0) | (active ? 2 : 0));
    surveyInStatus(report);

    // The position is final only when it is valid and the survey has stopped; a valid bit during
    // an active survey is still an intermediate result.
    if (valid && !active) {
        if (!activateRtcmOutput(true)) {
            return 0;
        }
    }
    return 1;
}

// Takes the vector between two antennas, derives the heading from it and hands the complete set to
// the callback.
int GPSDriverUBX::handleRelativePosition()
{
    const uint8_t *p = _payload;
    const uint32_t flags = field<uint32_t>(p, 60);
    const float length = field<int32_t>(p, 20) + static_cast<int8_t>(p[35]) * 0.01f;
    // A heading needs its own valid bit, a valid relative position, a fixed carrier solution and a
    // baseline under 1000 cm. If one is missing, both heading fields become NaN, so an old heading
    // does not stay in the record.
    const bool headingValid = (flags & (1u << 8)) && (flags & (1u << 2)) && (flags & (1u << 4)) && length < 1000.0f;
    float heading = std::numeric_limits<float>::quiet_NaN();
    float headingAccuracy = std::numeric_limits<float>::quiet_NaN();
    if (headingValid) {
        // After the offset is removed, one turn is added or subtracted to bring the angle into -pi
        // to pi. With offset 0, 350 degrees is 6.109 rad and becomes -0.175. A single correction
        // is enough only while the offset itself is moderate.
        heading = static_cast<float>(field<int32_t>(p, 24) * 1e-5 * kDegToRad) - _options.headingOffset;
        if (heading > float(M_PI)) {
            heading -= float(2 * M_PI);
        } else if (heading < -float(M_PI)) {
            heading += float(2 * M_PI);
        }
        headingAccuracy = static_cast<float>(field<uint32_t>(p, 52) * 1e-5 * kDegToRad);
    }
    _gps->heading_rad = heading;
    _gps->heading_accuracy_rad = headingAccuracy;

    GPSRelativePosition relative{};
    relative.timestamp = monotonicMicros();
    // Widened before the multiplication, because the milliseconds of a week times 1000 do not fit
    // in 32 bits.
    relative.timeUs = uint64_t(field<uint32_t>(p, 4)) * 1000;
    relative.referenceStationId = field<uint16_t>(p, 2);
    // Centimetres plus hundredths, then scaled to metres: 123 and 45 give 1.2345. The accuracies
    // below arrive in 0.1 mm.
    relative.north = (field<int32_t>(p, 8) + static_cast<int8_t>(p[32]) * 0.01f) * 0.01f;
    relative.east = (field<int32_t>(p, 12) + static_cast<int8_t>(p[33]) * 0.01f) * 0.01f;
    relative.down = (field<int32_t>(p, 16) + static_cast<int8_t>(p[34]) * 0.01f) * 0.01f;
    relative.accuracyNorth = field<uint32_t>(p, 36) * 1e-4f;
    relative.accuracyEast = field<uint32_t>(p, 40) * 1e-4f;
    relative.accuracyDown = field<uint32_t>(p, 44) * 1e-4f;
    relative.heading = heading;
    relative.headingAccuracy = headingAccuracy;
    relative.length = length * 0.01f;
    relative.accuracyLength = field<uint32_t>(p, 48) * 1e-4f;
    relative.gnssFixOk = flags & 0x01;
    relative.differentialSolution = (flags >> 1) & 0x01;
    relative.relativePositionValid = (flags >> 2) & 0x01;
    relative.carrierSolutionFloat = (flags >> 3) & 0x01;
    relative.carrierSolutionFixed = (flags >> 4) & 0x01;
    relative.moving = (flags >> 5) & 0x01;
    relative.referencePositionMissing = (flags >> 6) & 0x01;
    relative.referenceObservationsMissing = (flags >> 7) & 0x01;
    relative.headingValid = headingValid;
    relative.relativePositionNormalized = (flags >> 9) & 0x01;
    // The structure is local, so the pointer is valid only during the call and a receiver of the
    // callback has to copy what it wants to keep.
    _callback(GPSCallbackType::relativePosition, &relative, sizeof(relative), _callbackUser);
    return 1;
}
