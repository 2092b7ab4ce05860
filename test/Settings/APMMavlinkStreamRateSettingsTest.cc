/*
 * Checks that writing a stream rate setting puts a data stream request on the active vehicle and a
 * value in the settings file, and that without an active vehicle just the value is stored. Each
 * test starts from a cleared file and a restarted settings manager, made in init(). The requests
 * are read back from the Vehicle object, which cleanup() takes out of the vehicle manager before
 * deleting it.
 */
#include "FactSystem/SettingsFact.h"
#include "Settings/APMMavlinkStreamRateSettings.h"
#include "Settings/SettingsTestHelpers.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include <QtTest/QTest>

// A changed stream rate is asked of the active vehicle at once. The vehicle is the
// vehicle core's stand-in, which records the requests instead of sending them
// (no link exists to send on yet).
class APMMavlinkStreamRateSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void changeIsSentToActiveVehicle_data();
    void changeIsSentToActiveVehicle();
    void withoutVehicleOnlyStored();

private:
    Vehicle *_vehicle = nullptr;
};

using StreamRequests = QList<QPair<int, quint16>>;

void APMMavlinkStreamRateSettingsTest::initTestCase()
{
    SettingsTestHelpers::useIniSettingsFile();
}

void APMMavlinkStreamRateSettingsTest::init()
{
    SettingsTestHelpers::clearSettingsFile();
    SettingsTestHelpers::restartSettingsManager();
}

void APMMavlinkStreamRateSettingsTest::cleanup()
{
    // The manager has to let go of the vehicle before the delete, or it would keep a pointer to
    // freed memory. cleanup() runs after each data row, failed ones too, which is why the vehicle
    // is a member and not a local.
    OBKTest::setActiveVehicleNow(nullptr);
    delete _vehicle;
    _vehicle = nullptr;
}

void APMMavlinkStreamRateSettingsTest::changeIsSentToActiveVehicle_data()
{
    QTest::addColumn<QByteArray>("rate");
    QTest::addColumn<int>("value");
    QTest::addColumn<StreamRequests>("requests");

    QTest::newRow("extra 1 at 50 Hz") << QByteArray("streamRateExtra1") << 50 << StreamRequests{{10, 50}};
    // Zero is sent like other rates, as stream 1 with rate 0, while the -1 of the last row sends
    // nothing and is still stored.
    QTest::newRow("raw sensors off") << QByteArray("streamRateRawSensors") << 0 << StreamRequests{{1, 0}};
    QTest::newRow("extended status") << QByteArray("streamRateExtendedStatus") << 5 << StreamRequests{{2, 5}};
    QTest::newRow("RC channels") << QByteArray("streamRateRCChannels") << 4 << StreamRequests{{3, 4}};
    QTest::newRow("position") << QByteArray("streamRatePosition") << 1 << StreamRequests{{6, 1}};
    QTest::newRow("extra 2") << QByteArray("streamRateExtra2") << 100 << StreamRequests{{11, 100}};
    QTest::newRow("extra 3") << QByteArray("streamRateExtra3") << 9 << StreamRequests{{12, 9}};
    QTest::newRow("controlled by vehicle") << QByteArray("streamRateExtra1") << -1 << StreamRequests{};
}

void APMMavlinkStreamRateSettingsTest::changeIsSentToActiveVehicle()
{
    QFETCH(QByteArray, rate);
    QFETCH(int, value);
    // The alias is needed here: the comma in QPair<int, quint16> would split the macro's
    // arguments.
    QFETCH(StreamRequests, requests);

    _vehicle = new Vehicle(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    OBKTest::setActiveVehicleNow(_vehicle);
    QCOMPARE(MultiVehicleManager::instance()->activeVehicle(), _vehicle);
    Fact *fact = SettingsManager::instance()->apmMavlinkStreamRateSettings()->property(rate.constData()).value<Fact *>();
    fact->setRawValue(value);
    // The whole list is compared, so an extra request for this or another stream fails the row
    // too.
    QCOMPARE(_vehicle->requestedDataStreams(), requests);
    QCOMPARE(QSettings().value(QStringLiteral("APMMavlinkStreamRate/") + QString::fromLatin1(rate)).toInt(), value);
}

void APMMavlinkStreamRateSettingsTest::withoutVehicleOnlyStored()
{
    // This vehicle exists but is not made active, so a request found on it would mean that
    // settings reach vehicles by some way other than the active one.
    Vehicle inactive(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    SettingsManager::instance()->apmMavlinkStreamRateSettings()->streamRatePosition()->setRawValue(7);
    QVERIFY(inactive.requestedDataStreams().isEmpty());
    QCOMPARE(QSettings().value(QStringLiteral("APMMavlinkStreamRate/streamRatePosition")).toInt(), 7);
}

OBK_REGISTER_TEST(APMMavlinkStreamRateSettingsTest);
#include "APMMavlinkStreamRateSettingsTest.moc"
