/*
 * Feeds one simulated station fix into the position manager and reads back the FOLLOW_TARGET
 * frames a scripted peer receives over a UDP link. initTestCase() builds the link, vehicle and
 * position source once; the tests share them and the followTarget setting, so a stream test first
 * puts the flight mode and setting where it needs them. Report periods pass only when the fixture
 * clock is advanced, while link traffic takes real time, hence the bounded waits on the peer. The
 * peer's event log keeps growing, so frame counts are compared with a size read beforehand.
 */
#include "Vehicle/VehicleCommsFixture.h"
#include "common/OBKTestMain.h"
#include "common/ScriptedPositionSource.h"
#include "common/ScriptedVehicle.h"

#include "FactSystem/Fact.h"
#include "FollowMe/FollowMe.h"
#include "PositionManager/OBKPositionManager.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {
// PX4 packs the main mode into bits 16 to 23 and the sub mode into bits 24 to 31, so this is main
// mode 4 with sub mode 8, and the next one is main mode 3 with no sub mode.
constexpr int kPx4FollowMe = 0x08040000;
constexpr int kPx4Position = 0x00030000;
}

// Follow-me against the scripted PX4 vehicle: the motion report built from the station's fix,
// FOLLOW_TARGET every 250 ms always (mode 1) or only while the vehicle follows (mode 2), and
// the stream stopping at once when it is turned off.
class FollowMeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void motionReport_data();
    void motionReport();
    void accuraciesAndClimbCarried();
    void alwaysStreams();
    void onlyInFollowMode();
    void onlyTheFollowingVehicleOfTwo();

private:
    // Takes the raw setting value: 0 off, 1 always, 2 only while following. FollowMe reacts to the
    // change itself, so the tests can check its timer on the very next line.
    void setMode(uint mode);
    // The peer's FOLLOW_TARGET frames once `count` of them arrived (bounded wait).
    QList<QJsonObject> followTargets(int count);
    // Switches the peer's flight mode and waits until the vehicle object shows it; false means it
    // did not do so within 10 seconds.
    bool peerMode(int customMode);

    std::unique_ptr<VehicleCommsFixture> _fixture;
    std::unique_ptr<ScriptedVehicle> _peer;
    std::unique_ptr<ScriptedVehicle> _secondPeer;
    Vehicle *_vehicle = nullptr;
    ScriptedPositionSource *_source = nullptr;
};

void FollowMeTest::initTestCase()
{
    SettingsManager::instance()->init();
    _fixture = std::make_unique<VehicleCommsFixture>();
    QString error;
    _vehicle = _fixture->startUdpVehicle(QStringLiteral("UDP Link"), 1, &_peer, &error);
    QVERIFY2(_vehicle, qPrintable(error));

    // The station stands at 47.5°N 8.25°E and walks east at 2 m/s.
    OBKPositionManager *positions = OBKPositionManager::instance();
    _source = new ScriptedPositionSource(1000, positions);
    positions->setSimulatedSource(_source);
    positions->setPositionSource(OBKPositionManager::Simulated);
    QGeoPositionInfo fix(QGeoCoordinate(47.5, 8.25, 500.0), QDateTime::currentDateTimeUtc());
    // With both direction and speed present, the streamed reports carry a velocity and
    // capabilities of 19, which alwaysStreams() relies on.
    fix.setAttribute(QGeoPositionInfo::Direction, 90.0);
    fix.setAttribute(QGeoPositionInfo::GroundSpeed, 2.0);
    _source->feed(fix);

    // Turned off before init(), so the stream starts out stopped whatever value the setting held.
    setMode(0);
    FollowMe::instance()->init();
}

void FollowMeTest::cleanupTestCase()
{
    // The stream is stopped before the link and the peers go away, so no report falls due during
    // the teardown.
    setMode(0);
    _fixture.reset();
    _peer.reset();
    _secondPeer.reset();
}

void FollowMeTest::setMode(uint mode)
{
    SettingsManager::instance()->appSettings()->followTarget()->setRawValue(mode);
}

QList<QJsonObject> FollowMeTest::followTargets(int count)
{
    const QJsonObject match{{"name", "FOLLOW_TARGET"}};
    (void) QTest::qWaitFor([&] { return _peer->events(QStringLiteral("message"), match).size() >= count; }, 10000);
    // Returns what has arrived even if the wait ran out, leaving it to the caller's size
    // comparison to fail. A count of 0 is met at once and gives the current total.
    return _peer->events(QStringLiteral("message"), match);
}

bool FollowMeTest::peerMode(int customMode)
{
    _peer->command({{"do", "mode"}, {"customMode", customMode}});
    // The follow mode's name comes from the vehicle; any other value is expected to show as
    // "Position", so the helper fits just the two constants above.
    const QString wanted = customMode == kPx4FollowMe ? _vehicle->followFlightMode() : QStringLiteral("Position");
    return QTest::qWaitFor([&] { return _vehicle->flightMode() == wanted; }, 10000);
}

void FollowMeTest::motionReport_data()
{
    QTest::addColumn<QGeoPositionInfo>("info");
    QTest::addColumn<int>("latInt");
    QTest::addColumn<double>("vx");
    QTest::addColumn<double>("vy");
    QTest::addColumn<int>("capabilities");

    const QDateTime now = QDateTime::currentDateTimeUtc();
    QGeoPositionInfo plain(QGeoCoordinate(47.5, 8.25, 500.0), now);
    QGeoPositionInfo east = plain;
    east.setAttribute(QGeoPositionInfo::Direction, 90.0);
    east.setAttribute(QGeoPositionInfo::GroundSpeed, 2.0);
    QGeoPositionInfo headingOnly = plain;
    // Direction without speed checks that a heading alone yields no velocity.
    headingOnly.setAttribute(QGeoPositionInfo::Direction, 90.0);
    QGeoPositionInfo south(QGeoCoordinate(-33.12345678, 151.2, 10.0), now);

    // Capabilities add up by what the fix holds: 1 for the position, 16 more with a direction, 2
    // more once speed and direction give a velocity, hence 17 and 19 below.
    QTest::newRow("position only") << plain << 475000000 << 0.0 << 0.0 << 1;
    QTest::newRow("90 degrees at 2 m/s") << east << 475000000 << 0.0 << 2.0 << 19;
    QTest::newRow("direction without speed") << headingOnly << 475000000 << 0.0 << 0.0 << 17;
    // -33.12345678 times 1e7 is -331234567.8; truncation gives -331234567, where rounding would
    // give -331234568.
    QTest::newRow("south truncates toward zero") << south << -331234567 << 0.0 << 0.0 << 1;
}

void FollowMeTest::motionReport()
{
    QFETCH(QGeoPositionInfo, info);
    QFETCH(int, latInt);
    QFETCH(double, vx);
    QFETCH(double, vy);
    QFETCH(int, capabilities);

    uint8_t estimation = 0;
    const FollowMe::GCSMotionReport report = FollowMe::motionReport(info, &estimation);
    QCOMPARE(report.latInt, latInt);
    // A tolerance is needed because the cosine of 90 degrees is not exactly zero in floating
    // point.
    QVERIFY(qAbs(report.vxMetersPerSec - vx) < 1e-9);
    QVERIFY(qAbs(report.vyMetersPerSec - vy) < 1e-9);
    QCOMPARE(int(estimation), capabilities);
}

void FollowMeTest::accuraciesAndClimbCarried()
{
    QGeoPositionInfo info(QGeoCoordinate(47.5, 8.25, 500.0), QDateTime::currentDateTimeUtc());
    info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, 3.5);
    info.setAttribute(QGeoPositionInfo::VerticalAccuracy, 6.25);
    info.setAttribute(QGeoPositionInfo::VerticalSpeed, -1.5);
    // The capabilities output is optional; passing null must still give a full report.
    const FollowMe::GCSMotionReport report = FollowMe::motionReport(info, nullptr);
    QCOMPARE(report.lonInt, 82500000);
    QCOMPARE(report.altMetersAMSL, 500.0);
    // The single horizontal accuracy fills the first two deviations, and the vertical one fills
    // the third.
    QCOMPARE(report.posStdDev[0], 3.5);
    QCOMPARE(report.posStdDev[1], 3.5);
    QCOMPARE(report.posStdDev[2], 6.25);
    QCOMPARE(report.vzMetersPerSec, -1.5);
}

void FollowMeTest::alwaysStreams()
{
    // A mode other than follow shows that setting 1 streams regardless of the flight mode.
    QVERIFY(peerMode(kPx4Position));
    const qsizetype before = followTargets(0).size();
    setMode(1);
    QVERIFY(FollowMe::instance()->reportTimerActive());
    // The three steps add up to 500 ms, two full periods, so two new frames are expected.
    _fixture->clock.advance(249);
    _fixture->clock.advance(1);
    _fixture->clock.advance(250);
    const QList<QJsonObject> frames = followTargets(int(before) + 2);
    QCOMPARE(frames.size(), before + 2);
    const QJsonObject fields = frames.last().value("fields").toObject();
    QCOMPARE(fields.value("lat").toInt(), 475000000);
    QCOMPARE(fields.value("lon").toInt(), 82500000);
    QCOMPARE(fields.value("est_capabilities").toInt(), 19);
    // Index 1 is the east component: heading 90 degrees at 2 m/s puts the whole speed there.
    QVERIFY(qAbs(fields.value("vel").toArray().at(1).toDouble() - 2.0) < 1e-6);

    // Off stops the stream at once.
    setMode(0);
    QVERIFY(!FollowMe::instance()->reportTimerActive());
}

void FollowMeTest::onlyInFollowMode()
{
    QVERIFY(peerMode(kPx4Position));
    setMode(2);
    QVERIFY(!FollowMe::instance()->reportTimerActive());
    _fixture->clock.advance(1000);

    // The vehicle enters its follow mode: reports flow, one per 250 ms.
    const qsizetype before = followTargets(0).size();
    QVERIFY(peerMode(kPx4FollowMe));
    // The vehicle's mode change alone starts the timer; the setting stays at 2.
    QVERIFY(FollowMe::instance()->reportTimerActive());
    _fixture->clock.advance(250);
    _fixture->clock.advance(250);
    _fixture->clock.advance(250);
    // Three advances of 250 ms give three reports on top of those already logged.
    QCOMPARE(followTargets(int(before) + 3).size(), before + 3);

    // And leaves it: they stop.
    QVERIFY(peerMode(kPx4Position));
    QVERIFY(!FollowMe::instance()->reportTimerActive());
}

void FollowMeTest::onlyTheFollowingVehicleOfTwo()
{
    QString error;
    QVERIFY2(_fixture->startUdpVehicle(QStringLiteral("Second UDP Link"), 2, &_secondPeer, &error), qPrintable(error));
    const QJsonObject match{{"name", "FOLLOW_TARGET"}};
    // Reads the second peer's count without waiting, so callers must allow for delivery time
    // themselves.
    const auto secondFrames = [&] { return _secondPeer->events(QStringLiteral("message"), match).size(); };

    // Only the first vehicle is in its follow mode: only it gets the reports.
    setMode(2);
    QVERIFY(peerMode(kPx4FollowMe));
    QVERIFY(FollowMe::instance()->reportTimerActive());
    const qsizetype before = followTargets(0).size();
    for (int i = 0; i < 3; ++i) {
        _fixture->clock.advance(250);
    }
    QCOMPARE(followTargets(int(before) + 3).size(), before + 3);
    // Absence cannot be awaited as a condition, so a frame wrongly sent to the second peer gets
    // 300 ms of real time to show up.
    QTest::qWait(300);
    QCOMPARE(secondFrames(), 0);

    // Always: both, whatever their modes.
    setMode(1);
    _fixture->clock.advance(250);
    QTRY_VERIFY_WITH_TIMEOUT(secondFrames() >= 1, 10000);
    // Leaves the shared vehicle out of its follow mode and the stream off.
    QVERIFY(peerMode(kPx4Position));
    setMode(0);
}

OBK_REGISTER_TEST(FollowMeTest);
#include "FollowMeTest.moc"
