/*
 * Drives the NTRIPManager singleton through its settings and follows corrections from a base
 * station socket through a caster and the client to a scripted vehicle. A test changes settings
 * with set(), then calls settle(), which moves the manual clock past the debounce and waits in
 * real time for the resulting state. Timers thus follow the test's clock while sockets and peer
 * processes run at their own pace. The manager, settings, caster and vehicle are shared by the
 * tests, which run in the order they are declared; several start from the connection state or
 * settings the one before left behind.
 */
#include "RTCMTestFrames.h"
#include "RtklibCaster.h"
#include "Vehicle/VehicleCommsFixture.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "GPS/NTRIP/NTRIPConnectionStats.h"
#include "GPS/NTRIP/NTRIPGgaProvider.h"
#include "GPS/NTRIP/NTRIPSourceTableController.h"
#include "GPS/NTRIP/NTRIPSourceTableModel.h"
#include "GPS/NTRIPManager.h"
#include "GPS/RTCM/RTCMMavlink.h"
#include "PositionManager/OBKPositionManager.h"
#include "Settings/NTRIPSettings.h"
#include "Settings/SettingsManager.h"

#include <QtCore/QJsonArray>
#include <QtCore/QPointer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace RTCMTestFrames;

// The NTRIP client from its settings against a real caster (rtklib's str2str, fed the test's
// frames) and a scripted one, with the corrections going on to the scripted vehicle.
class NTRIPManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // The order of these slots matters. For example, backAfterTheCasterRestarts() expects the
    // connection made by connectsAndForwardsToVehicle(), unknownMountpoint() corrects the password
    // that wrongPasswordIsNotRetried() spoiled, and liveChangesKeepOrRenewTheConnection() begins
    // in the Reconnecting state that ggaAtOnceThenEveryInterval() leaves.
    void invalidSettings();
    void connectsAndForwardsToVehicle();
    void backAfterTheCasterRestarts();
    void browseListsTheCastersStreams();
    void wrongPasswordIsNotRetried();
    void unknownMountpoint();
    void ggaAtOnceThenEveryInterval();
    void liveChangesKeepOrRenewTheConnection();
    void backOffAndGivingUp();

private:
    void set(Fact *fact, const QVariant &value);
    // The settings' debounce, then (bounded) the state.
    bool settle(NTRIPManager::ConnectionStatus status);
    // Frames written into the caster by a base station reach the vehicle whole and in order.
    void framesReachTheVehicle(const QList<QByteArray> &frames);

    std::unique_ptr<VehicleCommsFixture> _fixture;
    std::unique_ptr<ScriptedVehicle> _vehicle;
    RtklibCaster _caster;
    // Not owned: both belong to singletons. They stay null until initTestCase() reaches them,
    // which cleanupTestCase() allows for.
    NTRIPManager *_manager = nullptr;
    NTRIPSettings *_settings = nullptr;
};

void NTRIPManagerTest::set(Fact *fact, const QVariant &value)
{
    fact->setRawValue(value);
}

// The wait checks the state before it sleeps, so it returns at once if the wanted state already
// holds. Where the state is the same before and after a change, a test needs a further check, such
// as the status text or the transport pointer.
bool NTRIPManagerTest::settle(NTRIPManager::ConnectionStatus status)
{
    _fixture->clock.advance(NTRIPManager::kDebounceMsecs);
    return QTest::qWaitFor([&] { return _manager->connectionStatus() == status; }, 20000);
}

void NTRIPManagerTest::initTestCase()
{
    SettingsManager::instance()->init();
    _fixture = std::make_unique<VehicleCommsFixture>();
    quint16 port = 0;
    QVERIFY(_fixture->udpLink(QStringLiteral("UDP Link"), false, &port));
    _vehicle = std::make_unique<ScriptedVehicle>();
    QString error;
    // The vehicle sends to the port the link was given, so the link has to exist first. Its
    // heartbeats are what waitForVehicle() depends on.
    QVERIFY2(_vehicle->start({{"heartbeatMs", 100}, {"target", QJsonObject{{"port", port}}}}, &error), qPrintable(error));
    QVERIFY(_fixture->waitForVehicle(1));

    QVERIFY2(_caster.start(&error), qPrintable(error));

    _settings = SettingsManager::instance()->ntripSettings();
    _manager = NTRIPManager::instance();
    QVERIFY(!_manager->rtcmMavlink());
    _manager->init();
    // The pointer clears itself if the object is deleted. The comparison after the second init()
    // therefore fails both for a replaced object and for a deleted one.
    QPointer<RTCMMavlink> shared = _manager->rtcmMavlink();
    QVERIFY(shared);
    QCOMPARE(shared->objectName(), QStringLiteral("RTCMMavlink"));
    QCOMPARE(shared->parent(), QCoreApplication::instance());
    QTest::ignoreMessage(QtWarningMsg, "NTRIPManager::init() called more than once");
    _manager->init();
    QCOMPARE(_manager->rtcmMavlink(), shared.data());
}

void NTRIPManagerTest::cleanupTestCase()
{
    // A set _manager implies a set _settings, because initTestCase() assigns the settings first.
    // The result of settle() is ignored so that the rest of the teardown still runs.
    if (_manager) {
        set(_settings->ntripServerConnectEnabled(), false);
        (void) settle(NTRIPManager::Disconnected);
    }
    _caster.stop();
    // Must come after settle(), which uses the clock inside the fixture.
    _fixture.reset();
    _vehicle.reset();
}

void NTRIPManagerTest::invalidSettings()
{
    set(_settings->ntripServerHostAddress(), QString());
    set(_settings->ntripServerConnectEnabled(), true);
    // The settings are refused before any connection, with the same text validate() gives for an
    // empty host.
    QVERIFY(settle(NTRIPManager::Error));
    QCOMPARE(_manager->statusMessage(), QStringLiteral("No host address"));
    set(_settings->ntripServerConnectEnabled(), false);
    QVERIFY(settle(NTRIPManager::Disconnected));
    // Switching off also replaces the error text, so the next test does not start with it.
    QCOMPARE(_manager->statusMessage(), QStringLiteral("Disconnected"));
}

void NTRIPManagerTest::connectsAndForwardsToVehicle()
{
    set(_settings->ntripServerHostAddress(), QStringLiteral("127.0.0.1"));
    set(_settings->ntripServerPort(), _caster.casterPort());
    set(_settings->ntripUsername(), QStringLiteral("user"));
    set(_settings->ntripPassword(), QStringLiteral("pass"));
    set(_settings->ntripMountpoint(), QStringLiteral("TEST"));
    set(_settings->ntripServerConnectEnabled(), true);
    QVERIFY(settle(NTRIPManager::Connected));
    QCOMPARE(_manager->securityWarning(), QStringLiteral("Credentials are being sent without TLS encryption."));

    QList<QByteArray> frames;
    // The frames share one message number but differ in their second argument (19, 20, 21), so a
    // swapped pair would show in the byte comparison.
    for (int i = 0; i < 3; ++i) {
        frames.append(frame(1005, 19 + i));
    }
    framesReachTheVehicle(frames);
    NTRIPConnectionStats *stats = _manager->connectionStats();
    _fixture->clock.advance(1000);
    // An entry pairs a message number with its count: the three frames of type 1005 make the
    // single entry 1005, 3.
    QCOMPARE(stats->messageCountsById(), (QVariantList{QVariantList{1005, 3}}));
    QCOMPARE(stats->messagesReceived(), 3u);
}

// Needs a manager connected to _caster. The bytes go into the caster's input port, out to the
// client, and on to the vehicle, which reports them as rtcm events. A failed check in here returns
// from this helper but not from its caller; the test is still marked as failed.
void NTRIPManagerTest::framesReachTheVehicle(const QList<QByteArray> &frames)
{
    QTcpSocket base;
    base.connectToHost(QHostAddress::LocalHost, _caster.inputPort());
    QVERIFY(base.waitForConnected(10000));
    // One write: the caster passes on what it has in one go, the client cuts it into frames.
    (void) base.write(frames.join());
    QVERIFY(base.waitForBytesWritten(10000));
    for (const QByteArray &f : frames) {
        // Successive waits hand out successive events, so comparing them with the list in turn
        // checks the order as well as the content.
        const QJsonObject chunk = _vehicle->waitForEvent(QStringLiteral("rtcm"), {}, 20000);
        QCOMPARE(chunk.value("hex").toString(), QString::fromLatin1(f.toHex()));
    }
}

// The caster goes away while connected and comes back on the same port: the client retries
// with its back-off, connects again, and the frames flow again, whole and in order.
void NTRIPManagerTest::backAfterTheCasterRestarts()
{
    QCOMPARE(_manager->connectionStatus(), NTRIPManager::Connected);
    _caster.stop();
    QVERIFY(QTest::qWaitFor([&] { return _manager->connectionStatus() == NTRIPManager::Reconnecting; }, 20000));
    // One more attempt while it is down: refused, the next waits longer.
    _fixture->clock.advance(NTRIPManager::reconnectDelayMsecs(0));
    // The state is Reconnecting both before and after the failed attempt, so the count of 2 is
    // what shows that the attempt took place.
    QVERIFY(QTest::qWaitFor([&] {
        return _manager->connectionStatus() == NTRIPManager::Reconnecting && _manager->reconnectAttempts() == 2;
    }, 20000));

    QString error;
    // The caster has to be listening before the clock moves on, or the retry would be refused
    // again and a longer delay would follow.
    QVERIFY2(_caster.start(&error), qPrintable(error));
    _fixture->clock.advance(NTRIPManager::reconnectDelayMsecs(1));
    QVERIFY(QTest::qWaitFor([&] { return _manager->connectionStatus() == NTRIPManager::Connected; }, 20000));
    // Success clears the count, so a later loss of the connection begins with the shortest delay
    // again.
    QCOMPARE(_manager->reconnectAttempts(), 0);

    QList<QByteArray> frames;
    for (int i = 0; i < 20; ++i) {
        // The message numbers cycle through 1077, 1087 and 1097 while the second argument grows
        // from 100 to 233. For i = 4 the call is frame(1087, 128).
        frames.append(frame(1077 + 10 * (i % 3), 100 + 7 * i));
    }
    framesReachTheVehicle(frames);
}

void NTRIPManagerTest::browseListsTheCastersStreams()
{
    NTRIPSourceTableController *table = _manager->sourceTableController();
    QSignalSpy status(table, &NTRIPSourceTableController::fetchStatusChanged);
    _manager->fetchMountpoints();
    QTRY_COMPARE_WITH_TIMEOUT(table->fetchStatus(), NTRIPSourceTableController::Success, 20000);
    NTRIPSourceTableModel *model = table->model();
    QCOMPARE(model->count(), 1);
    const QModelIndex row = model->index(0);
    QCOMPARE(row.data(NTRIPSourceTableModel::MountpointRole).toString(), QStringLiteral("TEST"));
    QCOMPARE(row.data(NTRIPSourceTableModel::FormatRole).toString(), QStringLiteral("RTCM 3.2"));
    QCOMPARE(row.data(NTRIPSourceTableModel::NavSystemRole).toString(), QStringLiteral("GPS"));
    QCOMPARE(row.data(NTRIPSourceTableModel::CountryRole).toString(), QStringLiteral("CHE"));
    QCOMPARE(row.data(NTRIPSourceTableModel::BitrateRole).toInt(), 9600);

    set(_settings->ntripMountpoint(), QString());
    // The setting was emptied just before, so finding TEST in it afterwards proves that the call
    // wrote it and that it is not left over from an earlier test.
    _manager->selectMountpoint(row.data(NTRIPSourceTableModel::MountpointRole).toString());
    QCOMPARE(_settings->ntripMountpoint()->rawValue().toString(), QStringLiteral("TEST"));
}

void NTRIPManagerTest::wrongPasswordIsNotRetried()
{
    set(_settings->ntripPassword(), QStringLiteral("wrong"));
    QVERIFY(settle(NTRIPManager::Error));
    QCOMPARE(_manager->statusMessage(), QStringLiteral("Authentication failed (401): check username and password"));
    QCOMPARE(_manager->casterStatus(), NTRIPManager::CasterError);
    // A minute on the manual clock is twice the longest back-off of 30 seconds, so a pending retry
    // would fire. The short real wait then lets its socket work show.
    _fixture->clock.advance(60000);
    QTest::qWait(100);
    QCOMPARE(_manager->connectionStatus(), NTRIPManager::Error);
    QVERIFY(!_manager->transport());
}

void NTRIPManagerTest::unknownMountpoint()
{
    set(_settings->ntripPassword(), QStringLiteral("pass"));
    set(_settings->ntripMountpoint(), QStringLiteral("NOPE"));
    // The state was already Error from the wrong password. The text naming NOPE is what ties the
    // result to this attempt.
    QVERIFY(settle(NTRIPManager::Error));
    // Not retried: a caster that lists its streams instead does not grow the missing one.
    QCOMPARE(_manager->statusMessage(), QStringLiteral("Mountpoint \"NOPE\" not found on the caster"));
    _fixture->clock.advance(60000);
    QCOMPARE(_manager->connectionStatus(), NTRIPManager::Error);
}

void NTRIPManagerTest::ggaAtOnceThenEveryInterval()
{
    // A local object: the caster ends with this function and takes the connection with it, which
    // puts the manager into Reconnecting for the next test.
    ScriptedVehicle caster;
    caster.setScript(QStringLiteral("ntrip-caster.js"));
    QString error;
    QVERIFY2(caster.start({{"reply", "ICY 200 OK\r\n"}}, &error), qPrintable(error));
    // Set before connecting, so that a position is ready when the stream opens and the first
    // sentence can go out without waiting for the interval.
    OBKPositionManager::instance()->setGcsPosition(QGeoCoordinate(47.5, 8.25, 500));
    set(_settings->ntripMountpoint(), QStringLiteral("MP"));
    set(_settings->ntripServerPort(), caster.port());
    QVERIFY(settle(NTRIPManager::Connected));

    // The caster's own NMEA parser reads what arrives.
    const QJsonObject first = caster.waitForEvent(QStringLiteral("nmea"), {{"n", 1}});
    QVERIFY2(first.value("ok").toBool(), qPrintable(first.value("raw").toString()));
    QCOMPARE(first.value("sentenceId").toString(), QStringLiteral("GGA"));
    // NMEA writes degrees and minutes. 47.5 degrees is 47 degrees 30 minutes and 8.25 is 8 degrees
    // 15 minutes, so neither value loses anything to rounding.
    QCOMPARE(first.value("fields").toObject().value("latitude").toDouble(), 47.5);
    QCOMPARE(first.value("fields").toObject().value("longitude").toDouble(), 8.25);
    QCOMPARE(first.value("fields").toObject().value("altitudeMeters").toDouble(), 500.0);
    QCOMPARE(_manager->ggaSource(), QStringLiteral("GCS Position"));

    _fixture->clock.advance(4999);
    QTest::qWait(200);
    // The list still holds the sentence already waited for, so a size of 1 means that no second
    // one came at 4999 ms. The last millisecond completes the five seconds.
    QCOMPARE(caster.events(QStringLiteral("nmea")).size(), 1);
    _fixture->clock.advance(1);
    QVERIFY(caster.waitForEvent(QStringLiteral("nmea"), {{"n", 1}}).value("ok").toBool());
    _fixture->clock.advance(5000);
    QVERIFY(!caster.waitForEvent(QStringLiteral("nmea"), {{"n", 1}}).isEmpty());
}

void NTRIPManagerTest::liveChangesKeepOrRenewTheConnection()
{
    ScriptedVehicle caster;
    caster.setScript(QStringLiteral("ntrip-caster.js"));
    QString error;
    QVERIFY2(caster.start({{"reply", "ICY 200 OK\r\n"}}, &error), qPrintable(error));
    // Left reconnecting by the caster before: a setting change connects at once, without the back-off.
    QVERIFY(QTest::qWaitFor([&] { return _manager->connectionStatus() == NTRIPManager::Reconnecting; }, 20000));
    set(_settings->ntripServerPort(), caster.port());
    QVERIFY(settle(NTRIPManager::Connected));
    QVERIFY(!caster.waitForEvent(QStringLiteral("request"), {{"n", 1}}).isEmpty());
    // Kept to tell a changed connection from an unchanged one: the manager must still return this
    // same object after settings that apply in place.
    NTRIPTransport *transport = _manager->transport();
    QVERIFY(transport);

    // The filter and the UDP target change in place.
    set(_settings->ntripWhitelist(), QStringLiteral("1005,1077"));
    set(_settings->ntripUdpForwardEnabled(), true);
    set(_settings->ntripUdpTargetAddress(), QStringLiteral("127.0.0.1"));
    set(_settings->ntripUdpTargetPort(), 9);
    QVERIFY(settle(NTRIPManager::Connected));
    QCOMPARE(_manager->transport(), transport);

    // Three mountpoint changes inside the debounce: one new connection, with the last one.
    QSignalSpy status(_manager, &NTRIPManager::connectionStatusChanged);
    set(_settings->ntripMountpoint(), QStringLiteral("A"));
    // Each change restarts the debounce. The two advances add up to twice the period less 2 ms,
    // yet the old transport is still there because no single gap was a full period.
    _fixture->clock.advance(NTRIPManager::kDebounceMsecs - 1);
    set(_settings->ntripMountpoint(), QStringLiteral("B"));
    _fixture->clock.advance(NTRIPManager::kDebounceMsecs - 1);
    set(_settings->ntripMountpoint(), QStringLiteral("C"));
    QCOMPARE(_manager->transport(), transport);
    QVERIFY(settle(NTRIPManager::Connected));
    // Two changes: away from Connected and back again. The first has to happen inside the clock
    // advance in settle(), or its wait would return on the old connection.
    QCOMPARE(status.size(), 2);
    const QJsonObject second = caster.waitForEvent(QStringLiteral("request"), {{"n", 2}});
    QVERIFY(second.value("lines").toArray().first().toString().startsWith(QStringLiteral("GET /C ")));
    // Real time for a surplus request, from A or B for instance, to arrive before the requests are
    // counted.
    QTest::qWait(200);
    QCOMPARE(caster.events(QStringLiteral("request")).size(), 2);

    set(_settings->ntripWhitelist(), QString());
    set(_settings->ntripUdpForwardEnabled(), false);
    set(_settings->ntripMountpoint(), QStringLiteral("TEST"));
    set(_settings->ntripServerPort(), _caster.casterPort());
    // Back on the shared caster with the filter and forwarding off, so that the next test does not
    // inherit this one's settings.
    QVERIFY(settle(NTRIPManager::Connected));
}

void NTRIPManagerTest::backOffAndGivingUp()
{
    // A listener that takes each request and hangs up.
    ScriptedVehicle caster;
    caster.setScript(QStringLiteral("ntrip-caster.js"));
    QString error;
    QVERIFY2(caster.start({{"close", true}}, &error), qPrintable(error));
    // Switched off and on: a fresh count of attempts (a new request of the operator gets the whole
    // back-off again, not one try that gives up at once).
    set(_settings->ntripServerConnectEnabled(), false);
    QVERIFY(settle(NTRIPManager::Disconnected));
    set(_settings->ntripServerPort(), caster.port());
    set(_settings->ntripServerConnectEnabled(), true);
    QVERIFY(settle(NTRIPManager::Reconnecting));

    // Seconds before each retry: the delay doubles from 1 to 16, then 30 takes the place of 32 and
    // stays.
    const QList<int> delays{1, 2, 4, 8, 16, 30, 30};
    for (int i = 0; i < delays.size(); ++i) {
        // Traced for i = 3: the text announces 8s and request 4 has arrived. At 7999 ms the
        // manager is still waiting; at 8000 ms it tries again, is cut off, and the count becomes
        // 5.
        QVERIFY2(_manager->statusMessage().startsWith(QStringLiteral("Reconnecting in %1s: ").arg(delays.at(i))),
                 qPrintable(_manager->statusMessage()));
        QVERIFY(!caster.waitForEvent(QStringLiteral("request"), {{"n", i + 1}}).isEmpty());
        _fixture->clock.advance(delays.at(i) * 1000 - 1);
        QCOMPARE(_manager->connectionStatus(), NTRIPManager::Reconnecting);
        _fixture->clock.advance(1);
        QVERIFY(QTest::qWaitFor([&] {
            return _manager->connectionStatus() == NTRIPManager::Reconnecting && _manager->reconnectAttempts() == i + 2;
        }, 20000));
    }
    // On to the hundredth attempt, which gives up instead of arming the timer.
    while (_manager->connectionStatus() == NTRIPManager::Reconnecting) {
        const int attempts = _manager->reconnectAttempts();
        // The delay has reached its cap, so one step of 30 seconds brings one retry per pass. The
        // loop starts with the count at 8.
        _fixture->clock.advance(30000);
        QVERIFY(QTest::qWaitFor([&] {
            // The second condition covers the pass that gives up; without it the wait would run
            // out if the count stood still there.
            return _manager->reconnectAttempts() != attempts || _manager->connectionStatus() == NTRIPManager::Error;
        }, 20000));
    }
    QCOMPARE(_manager->connectionStatus(), NTRIPManager::Error);
    QCOMPARE(_manager->reconnectAttempts(), NTRIPManager::kMaxAttempts);
    QCOMPARE(_manager->statusMessage(), QStringLiteral("Gave up after 100 reconnect attempts"));
}

OBK_REGISTER_TEST(NTRIPManagerTest);
#include "NTRIPManagerTest.moc"
