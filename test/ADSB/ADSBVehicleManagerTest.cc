/*
 * Drives the one ADSBVehicleManager instance through its two inputs, SBS-1 text over TCP and
 * ADSB_VEHICLE messages from a scripted vehicle, and checks the aircraft list that results. The
 * manager, its settings and the fixture are shared by the cases, so listed aircraft and the
 * clock's time carry over from one to the next. Sockets and links run in real time and are waited
 * for, while merging and expiry follow the fixture's clock, which moves when a case advances it.
 * To show that a report was ignored, a case sends a later one that must take effect and waits for
 * that first.
 */
#include "Vehicle/VehicleCommsFixture.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "ADSB/ADSBVehicle.h"
#include "ADSB/ADSBVehicleManager.h"
#include "FactSystem/Fact.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/Vehicle.h"
#include "Settings/ADSBVehicleManagerSettings.h"
#include "Settings/SettingsManager.h"

#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Traffic from a test SBS-1 server on a real socket (no real feed here) and from the scripted
// vehicle's ADSB_VEHICLE messages, on the test's clock.
class ADSBVehicleManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sbsFeedMergesWithinASecondAndExpires();
    void noServer();
    void adsbVehicleFromVehicle();
    void callsignField_data();
    void callsignField();
    void aircraftBounded();

private:
    void enable(quint16 port);
    ADSBVehicle *aircraft(uint icao) const;

    // Made once for all cases; it holds the clock they advance and the links to the scripted
    // vehicle.
    std::unique_ptr<VehicleCommsFixture> _fixture;
    ADSBVehicleManager *_manager = nullptr;
    ADSBVehicleManagerSettings *_settings = nullptr;
};

namespace {

// Keys must be below 22, as they index the list unchecked. The default address is the aircraft
// that the feed case follows.
QByteArray sbsLine(int type, const QMap<int, QString> &fields, const QString &icao = QStringLiteral("4CA2D6"))
{
    QStringList values(22);
    values[0] = QStringLiteral("MSG");
    values[1] = QString::number(type);
    values[4] = icao;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        values[it.key()] = it.value();
    }
    return (values.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toLatin1();
}

} // namespace

void ADSBVehicleManagerTest::initTestCase()
{
    SettingsManager::instance()->init();
    _fixture = std::make_unique<VehicleCommsFixture>();
    _settings = SettingsManager::instance()->adsbVehicleManagerSettings();
    _manager = ADSBVehicleManager::instance();
    QVERIFY(_manager);
}

void ADSBVehicleManagerTest::cleanupTestCase()
{
    _settings->adsbServerConnectEnabled()->setRawValue(false);
    _fixture.reset();
}

void ADSBVehicleManagerTest::enable(quint16 port)
{
    // Off first, so that address and port change while the feed is off and the last write is a
    // real change from off to on, even if an earlier case left it on.
    _settings->adsbServerConnectEnabled()->setRawValue(false);
    _settings->adsbServerHostAddress()->setRawValue(QStringLiteral("127.0.0.1"));
    _settings->adsbServerPort()->setRawValue(QString::number(port));
    _settings->adsbServerConnectEnabled()->setRawValue(true);
}

// Returns null when the address is not listed, so cases use it for absence too. The pointer is
// good just while the aircraft lives: expiry destroys it.
ADSBVehicle *ADSBVehicleManagerTest::aircraft(uint icao) const
{
    QmlObjectListModel *list = _manager->adsbVehicles();
    for (int i = 0; i < list->count(); ++i) {
        auto *vehicle = qobject_cast<ADSBVehicle *>(list->get(i));
        if (vehicle && vehicle->icaoAddress() == icao) {
            return vehicle;
        }
    }
    return nullptr;
}

void ADSBVehicleManagerTest::sbsFeedMergesWithinASecondAndExpires()
{
    QTcpServer server;
    // Port 0 lets the system pick a free one, which enable() then passes to the manager.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    enable(server.serverPort());
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 10000);
    QTcpSocket *feed = server.nextPendingConnection();

    // A callsign before any position creates nothing.
    (void) feed->write(sbsLine(1, {{10, "SWR123"}}, QStringLiteral("ABCDEF")));
    (void) feed->write(sbsLine(3, {{11, "1200"}, {14, "47.3769"}, {15, "8.5417"}, {19, "0"}}));
    (void) feed->write(sbsLine(4, {{12, "100"}, {13, "270"}, {16, "1000"}}));
    (void) feed->write(sbsLine(1, {{10, "SWR123"}}));
    // Another aircraft after them: once it is listed, every line before it was handled.
    (void) feed->write(sbsLine(3, {{11, "100"}, {14, "46.0"}, {15, "7.0"}, {19, "0"}}, QStringLiteral("000001")));
    QVERIFY(feed->waitForBytesWritten(10000));
    QTRY_VERIFY_WITH_TIMEOUT(aircraft(0x000001), 10000);
    ADSBVehicle *plane = aircraft(0x4CA2D6);
    QVERIFY(plane);
    QVERIFY(qAbs(plane->altitude() - 365.76) < 1e-9);
    QCOMPARE(plane->coordinate().latitude(), 47.3769);
    QVERIFY(!plane->alert());
    // This holds as proof because its line was written before that of 000001, which is already
    // listed.
    QVERIFY(!aircraft(0xABCDEF));

    // The speed and the callsign of the same second are held, not lost: they come with the next second.
    QVERIFY(plane->callsign().isEmpty());
    // Nothing has advanced the clock since the position arrived, so the speed line is still held
    // back.
    QCOMPARE(plane->velocity(), 0.0);
    QSignalSpy velocity(plane, &ADSBVehicle::velocityChanged);
    // The checks that follow do not wait: the held values must be applied within this call, and
    // the speed with a single signal.
    _fixture->clock.advance(ADSBVehicleManager::kCleanupMsecs);
    QCOMPARE(velocity.count(), 1);
    QVERIFY(qAbs(plane->velocity() - 51.4444) < 1e-9);
    QVERIFY(qAbs(plane->verticalVel() - 5.08) < 1e-9);
    QCOMPARE(plane->heading(), 270.0);
    QCOMPARE(plane->callsign(), QStringLiteral("SWR123"));

    // An alert goes through at once.
    QSignalSpy alert(plane, &ADSBVehicle::alertChanged);
    (void) feed->write(sbsLine(3, {{11, "1200"}, {14, "47.3769"}, {15, "8.5417"}, {19, "1"}}));
    // The wait is for the socket; the clock stands still, so the alert cannot have come through
    // the periodic release.
    QVERIFY(alert.wait(10000));
    QVERIFY(plane->alert());

    // Two minutes of silence.
    QPointer<ADSBVehicle> gone = plane;
    // Age counts from the alert line, the last one heard from this aircraft: one second short of
    // the limit it is still listed, at the limit it is gone. 000001 was last heard before the
    // earlier advance, so it has run out as well.
    _fixture->clock.advance(ADSBVehicleManager::kExpiryMsecs - 1000);
    QVERIFY(aircraft(0x4CA2D6));
    _fixture->clock.advance(1000);
    QVERIFY(!aircraft(0x4CA2D6));
    QVERIFY(!aircraft(0x000001));
    // The object may outlive its removal from the list for a moment, hence the retry.
    QTRY_VERIFY(gone.isNull());

    // Switching off drops everything.
    (void) feed->write(sbsLine(3, {{11, "500"}, {14, "46.0"}, {15, "7.0"}, {19, "0"}}));
    // The same address is listed afresh over the same connection, so expiry bars neither.
    QTRY_VERIFY_WITH_TIMEOUT(aircraft(0x4CA2D6), 10000);
    _settings->adsbServerConnectEnabled()->setRawValue(false);
    // Checked without a wait: the list must be emptied within the setting's change.
    QCOMPARE(_manager->adsbVehicles()->count(), 0);
}

void ADSBVehicleManagerTest::noServer()
{
    AppMessageRecorder messages;
    quint16 port = 0;
    {
        // Listening and closing again yields a port that was free a moment ago, so that connecting
        // to it is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }
    enable(port);
    QTRY_VERIFY_WITH_TIMEOUT(!messages.texts().isEmpty(), 10000);
    QCOMPARE(messages.texts().first(), QStringLiteral("ADSB Server Error: Connection refused"));
    // A failed connection must leave the operator's setting on; the case then turns it off itself
    // so that the feed does not run on into the next ones.
    QVERIFY(_settings->adsbServerConnectEnabled()->rawValue().toBool());
    _settings->adsbServerConnectEnabled()->setRawValue(false);
}

void ADSBVehicleManagerTest::adsbVehicleFromVehicle()
{
    quint16 port = 0;
    QVERIFY(_fixture->udpLink(QStringLiteral("UDP Link"), false, &port));
    ScriptedVehicle peer;
    QString error;
    QVERIFY2(peer.start({{"heartbeatMs", 100}, {"target", QJsonObject{{"port", port}}}}, &error), qPrintable(error));
    QVERIFY(_fixture->waitForVehicle(1));

    // Sends one report in MAVLink's units: degrees * 1e7, millimetres, cm/s and hundredths of a
    // degree. So 1500000 is 1500 m, 250 is 2.5 m/s and 27050 is 270.5 degrees. The address is cast
    // to int because QJsonValue has no constructor for uint.
    const auto report = [&](uint icao, int tslc) {
        peer.command({{"do", "send"},
                      {"name", "ADSB_VEHICLE"},
                      {"reliable", true},
                      {"fields",
                       QJsonObject{{"ICAO_address", int(icao)}, {"lat", 473769000}, {"lon", 85417000},
                                   {"altitude", 1500000}, {"ver_velocity", 250}, {"squawk", 7000},
                                   {"heading", 27050}, {"hor_velocity", 1234}, {"callsign", "SWR123"},
                                   {"flags", 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x80}, {"tslc", tslc}}}});
    };
    // The two differ in address and in tslc, the seconds since last contact: 16 is too old, 15
    // still counts. The stale one goes first, so once the other is listed it has been handled.
    report(0x111111, 16);
    report(0x222222, 15);
    QTRY_VERIFY_WITH_TIMEOUT(aircraft(0x222222), 10000);
    QVERIFY(!aircraft(0x111111));
    ADSBVehicle *plane = aircraft(0x222222);
    QCOMPARE(plane->coordinate().latitude(), 47.3769);
    QCOMPARE(plane->coordinate().longitude(), 8.5417);
    QCOMPARE(plane->altitude(), 1500.0);
    QCOMPARE(plane->verticalVel(), 2.5);
    QCOMPARE(plane->heading(), 270.5);
    QCOMPARE(plane->velocity(), 12.34);
    QCOMPARE(plane->squawk(), quint16(7000));
    // Without the NUL padding of the nine bytes, which the map drew as boxes.
    QCOMPARE(plane->callsign(), QStringLiteral("SWR123"));
}

// The bytes of ADSB_VEHICLE's callsign: a callsign is letters, digits and blanks; whatever else a
// sender puts there must not be drawn.
void ADSBVehicleManagerTest::callsignField_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("callsign");

    // The sizes are given because a QByteArray made from a plain literal would stop at the first
    // NUL.
    QTest::newRow("padded with NUL") << QByteArray("SWR123\0\0\0", 9) << "SWR123";
    QTest::newRow("padded with blanks") << QByteArray("EZY12AB  ", 9) << "EZY12AB";
    // No NUL ends this field, so the length has to.
    QTest::newRow("all nine used") << QByteArray("ABCDEFGHI", 9) << "ABCDEFGHI";
    QTest::newRow("ends at the first NUL") << QByteArray("AB\0CDEFGH", 9) << "AB";
    // X, Y and Z remain: control, DEL and high bytes are dropped from between them and the blank
    // at the end is trimmed. None of the letters after the hex escapes is a hex digit, which would
    // lengthen the escape.
    QTest::newRow("control and high bytes") << QByteArray("\x01X\x7fY\xff\x9b\tZ ", 9) << "XYZ";
    QTest::newRow("nothing") << QByteArray(9, '\0') << "";
}

void ADSBVehicleManagerTest::callsignField()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, callsign);
    QCOMPARE(ADSBVehicleManager::callsignFromField(field.constData(), int(field.size())), callsign);
}

// A sender of made-up addresses: the list stops at its bound, the aircraft already listed go on
// being updated, and newcomers are listed again once others have expired.
void ADSBVehicleManagerTest::aircraftBounded()
{
    constexpr int kMax = ADSBVehicleManager::kMaxAircraft;
    // The aircraft of the cases before are gone.
    _fixture->clock.advance(ADSBVehicleManager::kExpiryMsecs + ADSBVehicleManager::kCleanupMsecs);
    QCOMPARE(_manager->adsbVehicles()->count(), 0);
    quint16 port = 0;
    QVERIFY(_fixture->udpLink(QStringLiteral("UDP Link"), false, &port));
    ScriptedVehicle peer;
    QString error;
    QVERIFY2(peer.start({{"heartbeatMs", 100}, {"target", QJsonObject{{"port", port}}}}, &error), qPrintable(error));
    QVERIFY(_fixture->waitForVehicle(1));
    const QJsonObject fields{{"ICAO_address", 0x100000}, {"lat", 473769000}, {"lon", 85417000}, {"flags", 0x1}};
    // Sends count reports whose address rises by one each time, and returns false if the peer does
    // not report the end within a minute.
    const auto flood = [&](int count, const QJsonObject &fields) {
        peer.command({{"do", "flood"}, {"name", "ADSB_VEHICLE"}, {"count", count}, {"rateHz", 20000},
                      {"fields", fields}, {"step", QJsonObject{{"ICAO_address", 1}}}});
        return !peer.waitForEvent(QStringLiteral("flooded"), {}, 60000).isEmpty();
    };
    Vehicle *vehicle = _fixture->waitForVehicle(1);
    QSignalSpy texts(vehicle, &Vehicle::textMessageReceived);
    // Fifty more than fit: addresses 0x100000 to 0x100000 + kMax - 1 are listed and the rest
    // refused.
    QVERIFY(flood(kMax + 50, fields));
    // A text sent after them on the same link: once it is heard, every report before it was handled.
    peer.command({{"do", "send"}, {"name", "STATUSTEXT"}, {"reliable", true},
                  {"fields", QJsonObject{{"severity", 6}, {"text", "after the flood"}}}});
    QVERIFY(texts.wait(30000));
    QCOMPARE(_manager->adsbVehicles()->count(), kMax);
    // The last that fits is there and the next is not, so newcomers do not push out listed
    // aircraft.
    QVERIFY(aircraft(0x100000 + kMax - 1));
    QVERIFY(!aircraft(0x100000 + kMax));

    // One clean-up period beyond the expiry time, so that a clean-up falls after the limit.
    _fixture->clock.advance(ADSBVehicleManager::kExpiryMsecs + ADSBVehicleManager::kCleanupMsecs);
    QCOMPARE(_manager->adsbVehicles()->count(), 0);
    QJsonObject late = fields;
    // This address was among those refused in the flood; listing it now shows that a refusal does
    // not last.
    late.insert(QStringLiteral("ICAO_address"), 0x100000 + kMax + 10);
    peer.command({{"do", "send"}, {"name", "ADSB_VEHICLE"}, {"reliable", true}, {"fields", late}});
    QTRY_VERIFY_WITH_TIMEOUT(aircraft(0x100000 + kMax + 10), 10000);
}

OBK_REGISTER_TEST(ADSBVehicleManagerTest);
#include "ADSBVehicleManagerTest.moc"
