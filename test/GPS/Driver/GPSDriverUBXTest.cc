/*
 * Checks the u-blox driver's search for the baud rate, its base station setup, its decoding of UBX
 * messages and the RTCM frame extractor. FakeUbxPort plays the receiver: it acknowledges, refuses
 * or ignores configuration, records the messages and keys sent to it, and feeds toDriver to
 * receive(). Decoding cases get a configured driver from configured(), which also clears the two
 * records the driver fills. Two cases compare against outside programs, CartConvert for the
 * coordinate conversion and gpsd's Python decoder for the bytes sent, so these must be installed
 * where the tests run.
 */
#include "FakeUbxPort.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "GPS/Driver/GPSDriverUBX.h"
#include "GPS/Driver/RtcmFrameExtractor.h"
#include "GPS/RTCM/RTCMFrameParser.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryFile>
#include <QtCore/QtEndian>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

namespace {

// The top hex digit of a key tells the size of its value: 1 is a bit, 2 one byte, 3 two bytes, 4
// four bytes. The next four hold the group, here 0x052 for UART1, and the last four the item. A
// wrong first digit therefore changes how the value is packed, not just which setting is meant.
constexpr uint32_t kUart1Baudrate = 0x40520001;
constexpr uint32_t kDynamicModel = 0x20110021;
constexpr uint32_t kRateMeasurement = 0x30210001;
constexpr uint32_t kTmodeLatitude = 0x40030009;
constexpr uint32_t kTmodeLatitudeHp = 0x2003000c;
constexpr uint32_t kTmodeMode = 0x20030001;
constexpr uint32_t kRxmSfrbxOut = 0x20910232;

QByteArray rtcmFrame(int payloadLength, uint8_t fill)
{
    // Preamble, a 10-bit length in two bytes with the high bits first, payload, then three CRC
    // bytes. A payload of 1000 is 0x3E8, sent as 0x03 0xE8; the whole frame is 6 bytes longer than
    // its payload. Lengths above 1023 do not fit, as the mask cuts them off.
    QByteArray frame;
    frame.append(char(0xD3)).append(char((payloadLength >> 8) & 0x03)).append(char(payloadLength & 0xFF));
    frame.append(QByteArray(payloadLength, char(fill)));
    // The CRC covers header and payload, so it is taken before its own bytes are appended, highest
    // byte first.
    const uint32_t crc = RTCMFrameParser::crc24q(reinterpret_cast<const uint8_t *>(frame.constData()), int(frame.size()));
    frame.append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
    return frame;
}

template <typename T> void put(QByteArray &payload, int offset, T value)
{
    qToLittleEndian<T>(value, payload.data() + offset);
}

QByteArray navPvt(uint8_t flags, uint16_t year, int32_t latitude = 473769000)
{
    // A NAV-PVT of 92 bytes dated 1 June of the given year, with a 3D fix, 14 satellites and, in
    // flags, the fix-OK bit (0x01) and the carrier solution (0x80 for fixed).
    QByteArray payload(92, '\0');
    put<uint16_t>(payload, 4, year);
    payload[6] = 6;
    payload[7] = 1;
    // Date and time are marked valid whatever the year. In the 1980 case the driver therefore has
    // to reject the time by the date itself, not by these bits.
    payload[11] = 0x07;
    payload[20] = 3;
    payload[21] = char(flags);
    payload[23] = 14;
    // Angles are in 1e-7 degrees, so the default latitude 473769000 is 47.3769. Height and
    // velocity are in millimetres: 408000 is 408 m, 1234 is 1.234 m/s north.
    put<int32_t>(payload, 24, 85417000);
    put<int32_t>(payload, 28, latitude);
    put<int32_t>(payload, 36, 408000);
    put<int32_t>(payload, 48, 1234);
    return FakeUbxPort::frame(0x01, 0x07, payload);
}

QByteArray satellite(uint8_t gnssId, uint8_t svId, bool used)
{
    // One 12-byte entry of NAV-SAT: signal 42 dBHz, elevation 30 and azimuth 180 degrees. Bit 3 of
    // the flags (0x08) marks a satellite used in the solution.
    QByteArray block(12, '\0');
    block[0] = char(gnssId);
    block[1] = char(svId);
    block[2] = 42;
    block[3] = 30;
    put<int16_t>(block, 4, 180);
    put<uint32_t>(block, 8, used ? 0x08 : 0);
    return block;
}

} // namespace

class GPSDriverUBXTest : public QObject
{
    Q_OBJECT

private slots:
    void rtcmExtractor_data();
    void rtcmExtractor();
    void findsTheReceiver_data();
    void findsTheReceiver();
    void baseStationKeys_data();
    void baseStationKeys();
    void decodesFixesAndSatellites();
    void judgesMessages_data();
    void judgesMessages();
    void surveyInMatchesCartConvert();
    void independentDecoderReadsWhatWasSent();

private:
    // Returns null when configure() fails, because QVERIFY cannot leave a function that returns a
    // value; callers check the pointer instead. The driver works on the caller's port, so the port
    // must be declared before the returned pointer to outlive it.
    std::unique_ptr<GPSDriverUBX> configured(FakeUbxPort &port, GPSDriverUBX::Options options = {},
                                             unsigned baudrate = 0);
    sensor_gps_s _gps{};
    satellite_info_s _satellites{};
};

std::unique_ptr<GPSDriverUBX> GPSDriverUBXTest::configured(FakeUbxPort &port, GPSDriverUBX::Options options,
                                                           unsigned baudrate)
{
    // The records are shared by the test methods and their rows. Clearing them here lets a row
    // expect 0 for a field that its message must not set.
    _gps = {};
    _satellites = {};
    auto driver = std::make_unique<GPSDriverUBX>(GPSDriverUBX::Interface::UART, &FakeUbxPort::callback, &port, &_gps,
                                                 &_satellites, options);
    driver->setSurveyInSpecs(20000, 180);
    GPSDriverConfig config;
    config.outputMode = GPSOutputMode::rtcmOnly;
    // baudrate is this function's own copy, so the rate that configure() writes back does not
    // reach the caller. The default of 0 lets the driver search for it.
    if (driver->configure(baudrate, config) != 0) {
        return nullptr;
    }
    return driver;
}

void GPSDriverUBXTest::rtcmExtractor_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<QByteArray>>("frames");

    const QByteArray good = rtcmFrame(19, 0x3E);
    QByteArray broken = rtcmFrame(19, 0x11);
    // Index 10 lies in the payload, behind the 3 header bytes. The header stays valid, so the
    // extractor reads the full frame and can reject it by its CRC alone.
    broken[10] = char(broken[10] ^ 0x01);
    const QByteArray large = rtcmFrame(1000, 0x5A);
    QTest::newRow("one frame between other bytes") << (QByteArray("\x01\x02", 2) + good + "xyz") << QList{good};
    QTest::newRow("a bad CRC is dropped, the next frame passes") << (broken + good) << QList{good};
    QTest::newRow("a 1000-byte payload passes whole") << large << QList{large};
}

void GPSDriverUBXTest::rtcmExtractor()
{
    QFETCH(QByteArray, stream);
    QFETCH(QList<QByteArray>, frames);
    RtcmFrameExtractor extractor;
    QList<QByteArray> found;
    for (const char byte : stream) {
        // True means a whole frame has passed its check. Its bytes are copied out before reset()
        // clears the extractor for the next frame.
        if (extractor.addByte(uint8_t(byte))) {
            found.append(QByteArray(reinterpret_cast<const char *>(extractor.frame()), extractor.frameSize()));
            extractor.reset();
        }
    }
    QCOMPARE(found, frames);
}

// A pseudo-terminal ignores baud rates, so the fake stands for a wrong rate by staying silent.
void GPSDriverUBXTest::findsTheReceiver_data()
{
    QTest::addColumn<int>("silent");
    QTest::addColumn<bool>("nak");
    QTest::addColumn<QByteArray>("hardware");
    QTest::addColumn<unsigned>("given");
    QTest::addColumn<QList<unsigned>>("rates");
    QTest::addColumn<unsigned>("final");
    QTest::addColumn<bool>("keyPath");

    // silent counts the configuration messages left unanswered. Two are sent at a rate before the
    // next is tried, so 2 uses up 38400 and the receiver is heard at 57600. The final 115200 is
    // the switch to the working rate, not a step of the search.
    QTest::newRow("silent twice, then acknowledged")
        << 2 << false << QByteArray("00190000") << 0u << QList<unsigned>{38400, 57600, 115200} << 115200u << true;
    QTest::newRow("refused key interface: legacy, then 115200 on board 8")
        << 0 << true << QByteArray("00080000") << 0u << QList<unsigned>{38400, 115200} << 115200u << false;
    // Silent at 38400 and 57600 (the key and the port message each): found at 9600, the third.
    QTest::newRow("found at 9600, key interface: 115200")
        << 4 << false << QByteArray("00190000") << 0u << QList<unsigned>{38400, 57600, 9600, 115200} << 115200u << true;
    // Refusing the key interface leads to two switches after the search, from 9600 to 38400 and on
    // to 115200, where the key interface goes to 115200 at once.
    QTest::newRow("found at 9600, legacy: 38400, then 115200 on board 8")
        << 4 << true << QByteArray("00080000") << 0u << QList<unsigned>{38400, 57600, 9600, 38400, 115200} << 115200u
        << false;
    // The given rate is also kept: there is no switch to 115200 afterwards, so the list has a
    // single entry.
    QTest::newRow("a given rate is the only one tried")
        << 0 << false << QByteArray("00190000") << 57600u << QList<unsigned>{57600} << 57600u << true;
}

void GPSDriverUBXTest::findsTheReceiver()
{
    QFETCH(int, silent);
    QFETCH(bool, nak);
    QFETCH(QByteArray, hardware);
    QFETCH(unsigned, given);
    QFETCH(QList<unsigned>, rates);
    QFETCH(unsigned, final);
    QFETCH(bool, keyPath);

    FakeUbxPort port;
    port.silentConfigs = silent;
    port.nakValset = nak;
    port.hardware = hardware;
    GPSDriverUBX driver(GPSDriverUBX::Interface::UART, &FakeUbxPort::callback, &port, &_gps, &_satellites, {});
    driver.setSurveyInSpecs(20000, 180);
    GPSDriverConfig config;
    config.outputMode = GPSOutputMode::rtcmOnly;
    // In and out: 0 asks for a search, any other value is the rate to use, and on return it holds
    // the rate the link ended on.
    unsigned baudrate = given;
    QCOMPARE(driver.configure(baudrate, config), 0);
    QCOMPARE(baudrate, final);
    QCOMPARE(port.baudrates, rates);
    uint32_t target = 0;
    QCOMPARE(port.sentKey(kUart1Baudrate, &target), keyPath);
    if (keyPath) {
        QCOMPARE(target, final);
        QVERIFY(port.sentKey(kTmodeMode));
    } else {
        // Survey-in on the legacy path: CFG-TMODE3 with the survey-in flag.
        const auto tmode3 = std::find_if(port.sent.crbegin(), port.sent.crend(),
                                         [](const FakeUbxPort::Message &m) { return m.cls == 0x06 && m.id == 0x71; });
        QVERIFY(tmode3 != port.sent.crend());
        QCOMPARE(qFromLittleEndian<uint16_t>(tmode3->payload.constData() + 2), uint16_t(1));
    }
}

void GPSDriverUBXTest::baseStationKeys_data()
{
    QTest::addColumn<QByteArray>("hardware");
    QTest::addColumn<QByteArray>("module");
    QTest::addColumn<int>("outputRate");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<uint8_t>("board");

    QTest::newRow("ZED-F9P, survey-in") << QByteArray("00190000") << QByteArray("ZED-F9P") << 0 << false << uint8_t(10);
    QTest::newRow("30 Hz asked, fixed base") << QByteArray("00190000") << QByteArray("NEO-M9N") << 30 << true
                                             << uint8_t(9);
    // Both rows with 000A0000 report the same hardware, so the module name alone has to tell board
    // 11 from board 13.
    QTest::newRow("u-blox 10") << QByteArray("000A0000") << QByteArray("MAX-M10S") << 0 << false << uint8_t(11);
    QTest::newRow("DAN-F10N") << QByteArray("000A0000") << QByteArray("DAN-F10N") << 0 << false << uint8_t(13);
}

void GPSDriverUBXTest::baseStationKeys()
{
    QFETCH(QByteArray, hardware);
    QFETCH(QByteArray, module);
    QFETCH(int, outputRate);
    QFETCH(bool, fixed);
    QFETCH(uint8_t, board);

    FakeUbxPort port;
    port.hardware = hardware;
    port.module = module;
    GPSDriverUBX::Options options;
    options.outputRate = uint8_t(outputRate);
    // A base station does not move, so the driver must send model 2, stationary, in place of the 4
    // asked for here.
    options.dynamicModel = 4;
    GPSDriverUBX driver(GPSDriverUBX::Interface::UART, &FakeUbxPort::callback, &port, &_gps, &_satellites, options);
    if (fixed) {
        // The latitude has nine decimals and is sent as two keys: 471234567 in units of 1e-7
        // degrees, plus a remainder of 89 in units of 1e-9. Together they give 47.1234567 +
        // 0.000000089 = 47.123456789.
        driver.setBasePosition(47.123456789, 8.5, 500.0f, 1500.0f);
    } else {
        driver.setSurveyInSpecs(20000, 180);
    }
    // The expected message has to be announced before configure() prints it. Qt fails the test if
    // it never appears, so this also checks that the limit is reported.
    if (outputRate > 25) {
        QTest::ignoreMessage(QtWarningMsg, "Rate 30 Hz exceeds max, limiting to 25Hz");
    }
    GPSDriverConfig config;
    config.outputMode = GPSOutputMode::rtcmOnly;
    unsigned baudrate = 0;
    QCOMPARE(driver.configure(baudrate, config), 0);
    QCOMPARE(driver.board(), board);

    uint32_t value = 0;
    QVERIFY(port.sentKey(kDynamicModel, &value));
    QCOMPARE(value, 2u);
    if (outputRate > 25) {
        // The first measurement period; a fixed base later sets 1000 ms with its corrections.
        const auto pairs = port.valsetPairs();
        // Searches from the front to get the first value sent. 30 Hz is cut to 25 Hz, and 1000 ms
        // / 25 gives the period of 40 ms.
        const auto rate = std::find_if(pairs.cbegin(), pairs.cend(),
                                       [](const auto &pair) { return pair.first == kRateMeasurement; });
        QVERIFY(rate != pairs.cend());
        QCOMPARE(rate->second, 40u);
        QCOMPARE(driver.outputRate(), uint8_t(25));
    }
    if (fixed) {
        QVERIFY(port.sentKey(kTmodeLatitude, &value));
        QCOMPARE(value, 471234567u);
        QVERIFY(port.sentKey(kTmodeLatitudeHp, &value));
        QCOMPARE(value, 89u);
    }
    // USB keys: the USB port's protocols, and each message's output key (its UART1 key + 2).
    bool usbKey = false;
    for (const auto &pair : port.valsetPairs()) {
        // Drops the item number and keeps size and group, so one comparison covers all keys of a
        // group.
        const uint32_t group = pair.first & 0xFFFF0000;
        usbKey = usbKey || group == 0x10770000 || group == 0x10780000;
        for (const uint32_t uart1 : {0x20910007u, 0x20910039u, 0x20910016u, 0x2091001bu, 0x2091035au}) {
            usbKey = usbKey || pair.first == uart1 + 2;
        }
    }
    // Boards 9 and 10 must have sent at least one such key, boards 11 and 13 none at all.
    QCOMPARE(usbKey, board != 11 && board != 13);
}

void GPSDriverUBXTest::decodesFixesAndSatellites()
{
    FakeUbxPort port;
    auto driver = configured(port);
    QVERIFY(driver);

    // RTK fixed: the position is left to NAV-HPPOSLLH.
    port.toDriver = navPvt(0x01 | 0x80, 2026);
    // Negative although the message was decoded: fix type, time and velocity are stored, but
    // nothing counts as a position yet. The steps that follow rely on what the driver remembers
    // from earlier ones, so their order matters.
    QVERIFY(driver->receive(300) < 0);
    QCOMPARE(_gps.fix_type, uint8_t(6));
    QCOMPARE(_gps.latitude_deg, 0.0);
    QVERIFY(_gps.utc_time_us > 0);
    QCOMPARE(port.clockCalls, 1);

    QByteArray hp(36, '\0');
    put<int32_t>(hp, 8, 85417000);
    put<int32_t>(hp, 12, 473769000);
    // The latitude's extra digits, in units of 1e-9 degrees: 47.3769 + 5e-9 = 47.376900005.
    // QCOMPARE allows doubles a relative difference of about 1e-12, so it does tell the two apart.
    hp[25] = 5;
    port.toDriver = FakeUbxPort::frame(0x01, 0x14, hp);
    // With the velocity of the last call, the position completes the fix.
    QCOMPARE(driver->receive(300), 1);
    QCOMPARE(_gps.latitude_deg, 47.376900005);

    // A receiver without time yet (1980): no clock, no UTC time.
    port.toDriver = navPvt(0x01, 1980);
    QCOMPARE(driver->receive(1000), 1);
    // The time from the first message must be overwritten with 0, not left standing, and the clock
    // count stays at 1.
    QCOMPARE(_gps.utc_time_us, uint64_t(0));
    QCOMPARE(port.clockCalls, 1);
    QCOMPARE(_gps.fix_type, uint8_t(3));
    QCOMPARE(_gps.latitude_deg, 47.3769);
    QVERIFY(_gps.velocity_valid);

    // Below an RTK fixed solution the high-precision position is not taken.
    port.toDriver = FakeUbxPort::frame(0x01, 0x14, hp);
    // The same message completed a fix above. After a plain 3D fix it must neither report a
    // position nor change the stored latitude.
    QVERIFY(driver->receive(300) < 0);
    QCOMPARE(_gps.latitude_deg, 47.3769);

    // No fix: the velocities are still stored, but not valid.
    port.toDriver = navPvt(0x00, 2026);
    QCOMPARE(driver->receive(1000), 1);
    QCOMPARE(_gps.fix_type, uint8_t(0));
    QVERIFY(!_gps.velocity_valid);
    QCOMPARE(_gps.velocity_north_m_s, 1.234f);

    // 25 satellites in view: 20 kept; GLONASS 5 is 69, Galileo 40 has no number.
    QByteArray sat(8, '\0');
    // The satellite count in the 8-byte header must match the 12-byte entries that follow: three
    // special ones here and 22 from the loop make 25.
    sat[5] = 25;
    sat += satellite(6, 5, true) + satellite(2, 40, false) + satellite(2, 3, true);
    // GPS satellites numbered one above their index, so index 19, the last one kept, must hold
    // number 20.
    for (int i = 3; i < 25; ++i) {
        sat += satellite(0, uint8_t(i + 1), false);
    }
    port.toDriver = FakeUbxPort::frame(0x01, 0x35, sat) + navPvt(0x01, 2026);
    // 2 for the satellite record plus 1 for the position from the NAV-PVT behind it.
    QCOMPARE(driver->receive(1000), 3);
    QCOMPARE(_satellites.count, uint8_t(20));
    QCOMPARE(_satellites.sv_id[0], uint8_t(69));
    QCOMPARE(_satellites.sv_id[1], uint8_t(255));
    // Galileo numbers are shifted by 210, so 3 becomes 213, just as GLONASS 5 becomes 64 + 5 = 69.
    QCOMPARE(_satellites.sv_id[2], uint8_t(213));
    QCOMPARE(_satellites.used[0], uint8_t(1));
    QCOMPARE(_satellites.used[1], uint8_t(0));
    // The azimuth is scaled to fit one byte: 180 * 255 / 360 = 127.5, cut to 127.
    QCOMPARE(_satellites.azimuth[0], uint8_t(127));
    QCOMPARE(_satellites.sv_id[19], uint8_t(20));
}

void GPSDriverUBXTest::judgesMessages_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<float>("hdop");
    QTest::addColumn<bool>("disables");
    QTest::addColumn<QByteArray>("warning");

    QByteArray dop(18, '\0');
    put<uint16_t>(dop, 12, 150);
    QTest::newRow("NAV-DOP") << FakeUbxPort::frame(0x01, 0x04, dop) << 1.5f << false << QByteArray();
    // frame() builds a correct checksum for the 17 bytes too, so the length is the one thing wrong
    // with this message.
    QTest::newRow("NAV-DOP of a wrong length") << FakeUbxPort::frame(0x01, 0x04, dop.left(17)) << 0.0f << false
                                               << QByteArray();
    QByteArray badChecksum = FakeUbxPort::frame(0x01, 0x04, dop);
    // Inverts the last checksum byte and leaves the payload whole, so an hdop of 1.5 would mean
    // that the checksum was not tested.
    badChecksum[badChecksum.size() - 1] = char(badChecksum.back() ^ 0xFF);
    QTest::newRow("NAV-DOP with a bad checksum") << badChecksum << 0.0f << false << QByteArray();
    QTest::newRow("RXM-SFRBX is switched off") << FakeUbxPort::frame(0x02, 0x13, QByteArray(8, '\0')) << 0.0f << true
                                               << QByteArray();
    QTest::newRow("INF-WARNING") << FakeUbxPort::frame(0x04, 0x01, "abc") << 0.0f << false
                                 << QByteArray("ubx msg: abc");
    QTest::newRow("INF-WARNING over 91 bytes") << FakeUbxPort::frame(0x04, 0x01, QByteArray(95, 'x')) << 0.0f << false
                                               << QByteArray();
    QTest::newRow("an acknowledgement after configuring")
        << FakeUbxPort::frame(0x05, 0x01, QByteArray("\x06\x8A", 2)) << 0.0f << false << QByteArray();
}

void GPSDriverUBXTest::judgesMessages()
{
    QFETCH(QByteArray, message);
    QFETCH(float, hdop);
    QFETCH(bool, disables);
    QFETCH(QByteArray, warning);

    FakeUbxPort port;
    auto driver = configured(port);
    QVERIFY(driver);
    // Configuring has already sent many messages; what counts is whether the tested one makes the
    // driver send more.
    const qsizetype sentBefore = port.sent.size();
    if (!warning.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, warning.constData());
    }
    // The NAV-PVT behind the message gives receive() a position to return, and shows that a
    // dropped message does not take the next one with it.
    port.toDriver = message + navPvt(0x01, 2026);
    QVERIFY(driver->receive(1000) > 0);
    QCOMPARE(_gps.hdop, hdop);
    QCOMPARE(port.sent.size() > sentBefore, disables);
    if (disables) {
        // Starts at 1 so that the 0 compared below must come from the key that was sent.
        uint32_t value = 1;
        QVERIFY(port.sentKey(kRxmSfrbxOut, &value));
        QCOMPARE(value, 0u);
    }
}

void GPSDriverUBXTest::surveyInMatchesCartConvert()
{
    FakeUbxPort port;
    auto driver = configured(port);
    QVERIFY(driver);

    // A mean position near Zurich in ECEF: centimetres and tenths of millimetres.
    const qint64 x[3] = {427364536, 64176321, 467222417};
    // The tenths of millimetres refine the centimetres and may be negative. For x, 427364536 cm
    // and 37 make 4273645.36 + 0.0037 = 4273645.3637 m.
    const int8_t hp[3] = {37, -12, 45};
    QByteArray svin(40, '\0');
    put<uint32_t>(svin, 8, 240);
    for (int i = 0; i < 3; ++i) {
        put<int32_t>(svin, 12 + 4 * i, int32_t(x[i]));
        svin[24 + i] = char(hp[i]);
    }
    // Also in tenths of a millimetre: 15123 is 1512.3 mm, reported as 1512.
    put<uint32_t>(svin, 28, 15123);
    // Sets the valid byte. The active byte at 37 stays 0, which together means that the survey-in
    // has finished.
    svin[36] = 1;
    port.toDriver = FakeUbxPort::frame(0x01, 0x3B, svin);
    driver->receive(300);
    QCOMPARE(port.surveyIn.size(), 1);
    const SurveyInReport report = port.surveyIn.first();
    QCOMPARE(report.flags, uint8_t(1));
    QCOMPARE(report.meanAccuracyMm, 1512u);
    QCOMPARE(report.durationS, 240u);
    // Valid and no longer active: corrections are switched on, NAV-SVIN off.
    uint32_t value = 0;
    QVERIFY(port.sentKey(0x209102be, &value));
    QCOMPARE(value, 1u);

    QProcess cartConvert;
    // -r converts from geocentric to geodetic coordinates, and -p 12 prints enough digits for the
    // comparison within a millimetre.
    cartConvert.start(QStringLiteral("CartConvert"), {QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("12")});
    QVERIFY(cartConvert.waitForStarted());
    QByteArray input;
    for (int i = 0; i < 3; ++i) {
        // A tenth of a millimetre is 0.01 cm, so the sum is in centimetres and the outer factor
        // turns it into metres. Six decimals keep the fourth one, where the fine part ends.
        input += QByteArray::number((x[i] + hp[i] * 0.01) * 0.01, 'f', 6) + ' ';
    }
    cartConvert.write(input + '\n');
    // Ends the input. CartConvert reads until then, so without it waitForFinished() would run into
    // its timeout.
    cartConvert.closeWriteChannel();
    QVERIFY(cartConvert.waitForFinished());
    const QList<QByteArray> geodetic = cartConvert.readAllStandardOutput().simplified().split(' ');
    QCOMPARE(geodetic.size(), 3);
    // Turns an angle into metres on the ground, 1 mm being about 9e-9 degrees. A degree of
    // longitude is shorter at this latitude, so for longitude the limit is stricter than a
    // millimetre.
    const double metresPerDegree = 111320.0;
    QVERIFY(std::abs(report.latitudeDeg - geodetic[0].toDouble()) * metresPerDegree < 0.001);
    QVERIFY(std::abs(report.longitudeDeg - geodetic[1].toDouble()) * metresPerDegree < 0.001);
    QVERIFY(std::abs(report.altitudeM - geodetic[2].toDouble()) < 0.001);
}

void GPSDriverUBXTest::independentDecoderReadsWhatWasSent()
{
    FakeUbxPort port;
    GPSDriverUBX::Options options;
    auto driver = configured(port, options);
    QVERIFY(driver);
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(port.written);
    // Closing flushes the bytes to disk before Python opens the file by name. The file itself
    // remains until the object is destroyed at the end of the test.
    file.close();

    // gpsd's UBX decoder, an independent reader: it prints each message whose checksum holds.
    const QString code = QStringLiteral(
        "import sys, gps.ubx\n"
        "u = gps.ubx.ubx()\n"
        "u.verbosity = 1\n"
        "u.timestamp = 0\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "while data:\n"
        "    n = u.decode_msg(data)\n"
        "    if n <= 0: break\n"
        "    data = data[n:]\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), code, file.fileName()});
    QVERIFY(python.waitForFinished(OBKTest::peerStartMs));
    const QByteArray output = python.readAllStandardOutput();
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    // One printed name for each message sent. A bad checksum, or a wrong length that ends the loop
    // early, would leave the count short.
    QCOMPARE(output.count("UBX-"), port.sent.size());
    // The values trace back to configured(): 180 and 20000 are its survey-in limits, mode 1 is
    // survey-in, and model 2 follows from the base station output mode.
    for (const char *line : {"CFG-UART1-BAUDRATE/0x40520001 val 115200", "CFG-NAVSPG-DYNMODEL/0x20110021 val 2",
                             "CFG-TMODE-MODE/0x20030001 val 1", "CFG-TMODE-SVIN_MIN_DUR/0x40030010 val 180",
                             "CFG-TMODE-SVIN_ACC_LIMIT/0x40030011 val 20000"}) {
        QVERIFY2(output.contains(line), line);
    }
}

OBK_REGISTER_TEST(GPSDriverUBXTest);
#include "GPSDriverUBXTest.moc"
