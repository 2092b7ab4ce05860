/*
 * Exercises the gimbal controller end to end: a scripted peer plays the gimbal manager, and the
 * cases compare the MAVLink commands it received with the state the controller keeps. A case first
 * brings the gimbal up, then puts the peer into a known control or attitude state, calls the
 * controller and looks at what arrived. Two kinds of time are involved: timers run on the
 * fixture's manual clock and move only when a case advances it, while datagrams travel in real
 * time. Flushing towards or from the peer therefore comes before a check that counts messages or
 * reads updated state.
 */
#include "GimbalPeer.h"
#include "common/OBKTestMain.h"

#include "Comms/MAVLinkProtocol.h"
#include "FactSystem/Fact.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/GimbalControllerSettings.h"
#include "Settings/SettingsManager.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

// The vehicle's gimbal controller against the scripted vehicle's gimbal manager over UDP, on the
// fixture's manual clock: discovery, control, angle and rate commands as they arrive at the peer.
class GimbalControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void discoveryPublishesOnceEveryKindArrived();
    void controlFollowsManagerStatus_data();
    void controlFollowsManagerStatus();
    void centerTakesControlThenPoints();
    void othersInControlAskTheOperator();
    void angleCommands_data();
    void angleCommands();
    void attitudeToAngles_data();
    void attitudeToAngles();
    void heldRateRepeatsUntilStopped();
    void dragRates_data();
    void dragRates();
    void dragEndSendsZeroRateBurst();
    void silentManagerIsAskedBoundedTimes();

private:
    bool startWithGimbal(const QJsonObject &gimbal = {});
    GimbalController *controller() const { return _fixture->vehicle()->gimbalController(); }
    // Everything the peer reported of that kind, once all sent so far has reached it.
    QList<QJsonObject> atPeer(const QString &event, const QJsonObject &match = {});

    // Made anew for each case, so neither peer events nor controller state carry over.
    std::unique_ptr<PeerVehicleFixture> _fixture;
    // Borrowed from the controller, not owned: it is of no use once the fixture is reset, and
    // init() clears it.
    Gimbal *_gimbal = nullptr;
};

namespace {

// Expected rates are written in degrees per second, while the peer reports radians: 20 becomes
// about 0.349.
constexpr double kDegToRad = 0.017453292;

// Besides building the array, the call's parentheses keep the commas of the list from splitting
// the arguments of QCOMPARE.
QJsonArray params(std::initializer_list<QJsonValue> values)
{
    return QJsonArray(values);
}

// Values cross the link as floats, hence the tolerance. A JSON value that is not a number reads as
// 0.0 here, so a NaN, which the peer reports as a string, has to be compared as text.
bool near(const QJsonValue &value, double expected)
{
    return std::abs(value.toDouble() - expected) < 1e-4;
}

} // namespace

void GimbalControllerTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    _gimbal = nullptr;
    GimbalControllerSettings *settings = SettingsManager::instance()->gimbalControllerSettings();
    // The expected angles and rates are worked out from the default settings, so values left by an
    // earlier case or a stored configuration would shift them.
    for (Fact *fact : {settings->joystickButtonsSpeed(), settings->cameraHFov(), settings->cameraVFov(),
                       settings->cameraSlideSpeed(), settings->onScreenControlDeadzone()}) {
        fact->setRawValue(fact->rawDefaultValue());
    }
}

void GimbalControllerTest::cleanup()
{
    _fixture.reset();
}

// Starts the peer with the given gimbal options and waits until the controller has published the
// gimbal. False covers both a peer that did not start, with the reason logged, and a gimbal that
// did not appear; cases wrap it in QVERIFY and go no further.
bool GimbalControllerTest::startWithGimbal(const QJsonObject &gimbal)
{
    QString error;
    if (!_fixture->start(GimbalPeer::config(gimbal), &error)) {
        qWarning() << error;
        return false;
    }
    _gimbal = GimbalPeer::bringUp(*_fixture);
    return _gimbal != nullptr;
}

QList<QJsonObject> GimbalControllerTest::atPeer(const QString &event, const QJsonObject &match)
{
    // Without the flush a message still on its way would not be counted, and a check that nothing
    // was sent would prove little. A failed flush gives an empty list as well.
    if (!_fixture->flushToPeer()) {
        return {};
    }
    return _fixture->peer().events(event, match);
}

void GimbalControllerTest::discoveryPublishesOnceEveryKindArrived()
{
    QString error;
    // Nothing streams before it is asked for; the first case of the process may ask at once.
    QVERIFY2(_fixture->start(GimbalPeer::config({{"capFlags", 1025}, {"stream", false}}), &error), qPrintable(error));
    Vehicle *vehicle = _fixture->vehicle();

    // Before the connect sequence is over a heartbeat asks nothing.
    GimbalPeer::sendHeartbeat(*_fixture);
    QVERIFY(_fixture->flushFromPeer());
    const auto informationRequests = [this] {
        QList<QJsonObject> requests;
        // MAVLink command 512 requests a single message, named by its id in param1; 280 is the
        // gimbal manager information. Other requests use the same command, so they are filtered
        // out.
        for (const QJsonObject &frame : _fixture->commandsAtPeer(512)) {
            if (frame.value("fields").toObject().value("param1").toInt() == 280) {
                requests.append(frame);
            }
        }
        return requests;
    };
    QVERIFY(_fixture->flushToPeer());
    // The flush just before makes this meaningful: a request sent too early would have arrived by
    // now.
    QVERIFY(informationRequests().isEmpty());

    QSignalSpy activeChanged(controller(), &GimbalController::activeGimbalChanged);
    // Emitted by hand to stand for the end of the connect sequence, which lets the next heartbeat
    // start the discovery.
    emit vehicle->initialConnectCompleteChanged();
    GimbalPeer::sendHeartbeat(*_fixture);
    // The camera manager first asks the autopilot for a camera, which this peer never answers: the
    // gimbal's request to the same component goes out once that one has been given up.
    for (int step = 0; step < 600; ++step) {
        // The loop covers at most 600 steps of 100 ms, one minute of manual time. It stops at the
        // first request seen, so the clock does not run on into retries or repeated interval
        // requests.
        QVERIFY(_fixture->flushToPeer());
        if (!informationRequests().isEmpty()) {
            break;
        }
        _fixture->clock().advance(100);
    }
    // The answers come over UDP in real time, so this waits without advancing the clock.
    QVERIFY(QTest::qWaitFor([this] { return controller()->activeGimbal() != nullptr; }, 10000));
    _gimbal = controller()->activeGimbal();
    QCOMPARE(activeChanged.count(), 1);
    QCOMPARE(informationRequests().size(), 1);
    QCOMPARE(informationRequests().first().value("fields").toObject().value("target_component").toInt(), 1);
    // Status and attitude were asked for at the default rate, from the manager: the status once
    // (a second apart at most, and the clock stood still), the attitude once per message of the
    // gimbal that came while it was missing, three times at most.
    const QList<QJsonObject> intervals = atPeer(QStringLiteral("gimbalInterval"));
    // One request for the status and one to three for the attitude give two to four in all.
    QVERIFY(intervals.size() >= 2 && intervals.size() <= 4);
    QCOMPARE(intervals.at(0).value("messageId").toInt(), 281);
    for (qsizetype i = 0; i < intervals.size(); ++i) {
        QCOMPARE(intervals.at(i).value("messageId").toInt(), i == 0 ? 281 : 285);
        QCOMPARE(intervals.at(i).value("intervalUs").toDouble(), 0.0);
    }

    QCOMPARE(controller()->gimbals()->count(), 1);
    QCOMPARE(vehicle->getFactGroup(QStringLiteral("gimbal11")), _gimbal);
    QCOMPARE(_gimbal->managerCompid()->rawValue().toInt(), 1);
    QCOMPARE(_gimbal->deviceId()->rawValue().toInt(), 1);
    // The capability flags 1025 are 1 + 1024, in MAVLink retract and yaw lock, which the two
    // checks read back.
    QVERIFY(_gimbal->supportsRetract());
    QVERIFY(_gimbal->supportsYawLock());
    QCOMPARE(_gimbal->pitchRate(), 0.0f);
    QVERIFY(!_gimbal->gimbalHaveControl());

    // Later messages update the gimbal without publishing it again; the same flags signal nothing.
    QSignalSpy flagsChanged(_gimbal, &Gimbal::capabilityFlagsChanged);
    // The information is repeated with the values already known: the list must not grow, and
    // unchanged flags must not signal.
    _fixture->peer().command({{"do", "send"},
                              {"name", "GIMBAL_MANAGER_INFORMATION"},
                              {"fields", QJsonObject{{"cap_flags", 1025}, {"gimbal_device_id", 1}}}});
    GimbalPeer::sendHeartbeat(*_fixture);
    QVERIFY(_fixture->flushFromPeer());
    QCOMPARE(controller()->gimbals()->count(), 1);
    QCOMPARE(flagsChanged.count(), 0);
    QSignalSpy rateChanged(_gimbal, &Gimbal::pitchRateChanged);
    _gimbal->setPitchRate(0);
    // The rate was 0 already, so setting it to 0 again must stay silent.
    QCOMPARE(rateChanged.count(), 0);
    QVERIFY(informationRequests().size() == 1);
}

void GimbalControllerTest::controlFollowsManagerStatus_data()
{
    QTest::addColumn<int>("sysid");
    QTest::addColumn<int>("compid");
    QTest::addColumn<bool>("ours");
    QTest::addColumn<bool>("others");

    // Control is ours only if both ids match, this station's system id and component 190. The
    // right system with component 191 counts as somebody else, and 0/0 as nobody.
    QTest::newRow("this station") << MAVLinkProtocol::getSystemId() << 190 << true << false;
    QTest::newRow("the autopilot") << 1 << 1 << false << true;
    QTest::newRow("this station, another component") << MAVLinkProtocol::getSystemId() << 191 << false << true;
    QTest::newRow("nobody") << 0 << 0 << false << false;
}

void GimbalControllerTest::controlFollowsManagerStatus()
{
    QFETCH(int, sysid);
    QFETCH(int, compid);
    QFETCH(bool, ours);
    QFETCH(bool, others);

    // Starting with a stranger, 9/9, in control makes the rows tell more: "nobody" has to clear a
    // flag that was set, instead of finding it at its initial value.
    QVERIFY(startWithGimbal({{"control", QJsonObject{{"sysid", 9}, {"compid", 9}}}}));
    QVERIFY(_gimbal->gimbalOthersHaveControl());
    _fixture->peer().command({{"do", "gimbal"}, {"control", QJsonObject{{"sysid", sysid}, {"compid", compid}}}});
    QVERIFY(_fixture->flushFromPeer());
    QCOMPARE(_gimbal->gimbalHaveControl(), ours);
    QCOMPARE(_gimbal->gimbalOthersHaveControl(), others);
}

void GimbalControllerTest::centerTakesControlThenPoints()
{
    QVERIFY(startWithGimbal());
    controller()->centerGimbal();

    // The order matters: control is claimed first, since the manager obeys whoever it has on
    // record, and the pointing command follows.
    const QJsonObject configure = _fixture->peer().waitForEvent(QStringLiteral("gimbalCommand"));
    QCOMPARE(configure.value("command").toInt(), 1001);
    // The first two values name the new primary controller. In MAVLink -1 leaves the secondary one
    // as it is, and the last value is the gimbal device id.
    QCOMPARE(configure.value("params").toArray(),
             params({MAVLinkProtocol::getSystemId(), 190, -1, -1, GimbalPeer::nan(), GimbalPeer::nan(), 1}));
    const QJsonObject pitchYaw = _fixture->peer().waitForEvent(QStringLiteral("gimbalCommand"));
    QCOMPARE(pitchYaw.value("command").toInt(), 1000);
    // Pitch and yaw are 0 and both rates are NaN, meaning not set. The flags 44 are 32 + 8 + 4:
    // yaw in the vehicle frame, with pitch and roll locked to the horizon.
    QCOMPARE(pitchYaw.value("params").toArray(), params({0, 0, GimbalPeer::nan(), GimbalPeer::nan(), 44, 0, 1}));

    // The manager's next status names this station: the following command goes without asking.
    QTRY_VERIFY_WITH_TIMEOUT(_gimbal->gimbalHaveControl(), 10000);
    // The centring's acknowledgement is in too (the same command would otherwise wait for it).
    QVERIFY(_fixture->flushFromPeer());
    controller()->sendPitchBodyYaw(-30, 10);
    QVERIFY(!_fixture->peer().waitForEvent(QStringLiteral("gimbalCommand"), {{"command", 1000}}).isEmpty());
    // Still the single claim from the centring: with control already held, the second command did
    // not ask for it again.
    QCOMPARE(atPeer(QStringLiteral("gimbalCommand"), {{"command", 1001}}).size(), 1);

    // Released, the manager names nobody again.
    controller()->releaseGimbalControl();
    const QJsonObject release = _fixture->peer().waitForEvent(QStringLiteral("gimbalCommand"), {{"command", 1001}});
    // In MAVLink -3 gives up control if the sender holds it, so a release cannot take the gimbal
    // from somebody else.
    QCOMPARE(release.value("params").toArray(), params({-3, -3, -1, -1, GimbalPeer::nan(), GimbalPeer::nan(), 1}));
    QTRY_VERIFY_WITH_TIMEOUT(!_gimbal->gimbalHaveControl(), 10000);
}

void GimbalControllerTest::othersInControlAskTheOperator()
{
    QVERIFY(startWithGimbal({{"control", QJsonObject{{"sysid", 1}, {"compid", 1}}}}));
    QSignalSpy popup(controller(), &GimbalController::showAcquireGimbalControlPopup);

    controller()->centerGimbal();
    controller()->gimbalPitchStart(1);
    // Each refused action raises the question once: one for the centring, one for the pitch rate.
    QCOMPARE(popup.count(), 2);
    // A refused rate does not start streaming.
    _fixture->clock().advance(GimbalController::kRateSendMsecs);
    // Had the refused rate been kept for repeating, its next tick would have raised a third
    // question.
    QCOMPARE(popup.count(), 2);
    QVERIFY(atPeer(QStringLiteral("gimbalCommand")).isEmpty());
    QVERIFY(atPeer(QStringLiteral("gimbalRates")).isEmpty());

    // The operator agreed.
    controller()->acquireGimbalControl();
    const QJsonObject configure = _fixture->peer().waitForEvent(QStringLiteral("gimbalCommand"), {{"command", 1001}});
    QCOMPARE(configure.value("params").toArray().at(0).toInt(), MAVLinkProtocol::getSystemId());
    QTRY_VERIFY_WITH_TIMEOUT(_gimbal->gimbalHaveControl(), 10000);
    QVERIFY(!_gimbal->gimbalOthersHaveControl());
}

void GimbalControllerTest::angleCommands_data()
{
    // The meaning of first and second depends on the call: pitch and yaw for "absolute" and
    // "body", horizontal and vertical offset for "click". For "yawLock" and "retract" only first
    // counts, and any value but 0 means on.
    QTest::addColumn<QString>("call");
    QTest::addColumn<float>("first");
    QTest::addColumn<float>("second");
    QTest::addColumn<double>("pitch");
    QTest::addColumn<double>("yaw");
    QTest::addColumn<int>("flags");

    // The yaw is brought into the range around 0: 350 - 360 = -10. The flags 92 are 64 + 16 + 8 +
    // 4, yaw in the earth frame and locked.
    QTest::newRow("absolute yaw past 180") << "absolute" << -10.0f << 350.0f << -10.0 << -10.0 << 92;
    // The same wrap from the other side: -190 + 360 = 170.
    QTest::newRow("absolute yaw below -180") << "absolute" << 0.0f << -190.0f << 0.0 << 170.0 << 92;
    // A body yaw is not wrapped: 200 goes out as 200.
    QTest::newRow("body yaw as given") << "body" << -45.0f << 200.0f << -45.0 << 200.0 << 44;
    // Offsets of half the view: half the field of view (80 degrees by default) from the current
    // attitude, which the peer reports level.
    QTest::newRow("click at the right edge") << "click" << 1.0f << 0.0f << 0.0 << 40.0 << 44;
    // Half the view is 40 degrees, so -0.5 across gives a yaw of -20 and 0.5 up gives a pitch of
    // 20.
    QTest::newRow("click up and left") << "click" << -0.5f << 0.5f << 20.0 << -20.0 << 44;
    // Lock adds 16 to the 12 for roll and pitch lock, giving 28; follow sends the plain 12.
    // Neither carries a yaw frame flag.
    QTest::newRow("yaw lock") << "yawLock" << 1.0f << 0.0f << 0.0 << 0.0 << 28;
    QTest::newRow("yaw follow") << "yawLock" << 0.0f << 0.0f << 0.0 << 0.0 << 12;
    QTest::newRow("retract") << "retract" << 1.0f << 0.0f << 0.0 << 0.0 << 1;
}

void GimbalControllerTest::angleCommands()
{
    QFETCH(QString, call);
    QFETCH(float, first);
    QFETCH(float, second);
    QFETCH(double, pitch);
    QFETCH(double, yaw);
    QFETCH(int, flags);

    QVERIFY(startWithGimbal({{"control", QJsonObject{{"sysid", MAVLinkProtocol::getSystemId()}, {"compid", 190}}}}));
    // Level, with a known heading for the azimuth.
    _fixture->vehicle()->heading()->setRawValue(0);
    // The quaternion 1, 0, 0, 0 is no rotation at all, and flag 32 marks the yaw as relative to
    // the vehicle.
    _fixture->peer().command(
        {{"do", "gimbal"}, {"attitude", QJsonObject{{"q", QJsonArray{1, 0, 0, 0}}, {"flags", 32}}}});
    // A click is added to the current attitude, so the level one has to be in before the call.
    QVERIFY(_fixture->flushFromPeer());
    if (call == "absolute") {
        controller()->sendPitchAbsoluteYaw(first, second);
    } else if (call == "body") {
        controller()->sendPitchBodyYaw(first, second);
    } else if (call == "click") {
        controller()->gimbalOnScreenControl(first, second, true, false);
    } else if (call == "yawLock") {
        controller()->gimbalYawLock(first != 0);
    } else {
        controller()->setGimbalRetract(first != 0);
    }
    // The gimbal starts out under this station's control, so the pointing command needs neither a
    // claim nor a question.
    const QJsonObject command = _fixture->peer().waitForEvent(QStringLiteral("gimbalCommand"), {{"command", 1000}});
    const QJsonArray values = command.value("params").toArray();
    QVERIFY2(near(values.at(0), pitch), qPrintable(QString::number(values.at(0).toDouble())));
    QVERIFY2(near(values.at(1), yaw), qPrintable(QString::number(values.at(1).toDouble())));
    QCOMPARE(values.at(4).toInt(), flags);
    QCOMPARE(values.at(6).toInt(), 1);
}

void GimbalControllerTest::attitudeToAngles_data()
{
    QTest::addColumn<QJsonArray>("q");
    QTest::addColumn<int>("flags");
    QTest::addColumn<double>("heading");
    QTest::addColumn<double>("roll");
    QTest::addColumn<double>("pitch");
    QTest::addColumn<double>("bodyYaw");
    QTest::addColumn<double>("absoluteYaw");
    QTest::addColumn<bool>("yawLock");

    // A turn about the vertical axis as w, x, y, z. A quaternion holds half the angle, hence 360
    // and not 180 in the conversion: 170 degrees gives the cosine and sine of 85.
    const auto yawQ = [](double degrees) {
        const double half = degrees * M_PI / 360.0;
        return QJsonArray{std::cos(half), 0, 0, std::sin(half)};
    };
    // In the vehicle frame the heading is added for the map: 170 + 30 = 200, which wraps to -160.
    QTest::newRow("vehicle frame, past 180 on the map") << yawQ(170) << 32 << 30.0 << 0.0 << 0.0 << 170.0 << -160.0
                                                        << false;
    // In the earth frame the heading is taken off for the body yaw: 10 - 200 = -190, which wraps
    // to 170.
    QTest::newRow("earth frame, below -180 from the nose") << yawQ(10) << 64 << 200.0 << 0.0 << 0.0 << 170.0 << 10.0
                                                           << false;
    // Flag 16 alone has no frame bit, yet the yaw counts from north: -20 stays absolute and the
    // body yaw is -20 - 10 = -30.
    QTest::newRow("yaw lock reads as earth frame") << yawQ(-20) << 16 << 10.0 << 0.0 << 0.0 << -30.0 << -20.0 << true;
    // With no flag at all the 20 is the body yaw and 20 + 10 = 30 the absolute one.
    QTest::newRow("no frame flag reads as vehicle frame") << yawQ(20) << 0 << 10.0 << 0.0 << 0.0 << 20.0 << 30.0
                                                          << false;
    // Straight up: roll is taken as 0 and the yaw from the locked form.
    const double h = std::sqrt(0.5);
    // The square root of 0.5 is the cosine and the sine of 45 degrees, half of the 90. At this
    // pitch roll and yaw turn about the same axis and cannot be told apart.
    QTest::newRow("pitched to +90") << QJsonArray{h, 0, h, 0} << 32 << 0.0 << 0.0 << 90.0 << 0.0 << 0.0 << false;
    // Pi / 12 is 15 degrees, half of the 30 of roll.
    QTest::newRow("rolled 30") << QJsonArray{std::cos(M_PI / 12), std::sin(M_PI / 12), 0, 0} << 32 << 0.0 << 30.0
                               << 0.0 << 0.0 << 0.0 << false;
}

void GimbalControllerTest::attitudeToAngles()
{
    QFETCH(QJsonArray, q);
    QFETCH(int, flags);
    QFETCH(double, heading);
    QFETCH(double, roll);
    QFETCH(double, pitch);
    QFETCH(double, bodyYaw);
    QFETCH(double, absoluteYaw);
    QFETCH(bool, yawLock);

    QVERIFY(startWithGimbal());
    // Set before the attitude is sent, because the yaw that the message does not carry is derived
    // from the heading.
    _fixture->vehicle()->heading()->setRawValue(heading);
    _fixture->peer().command({{"do", "gimbal"}, {"attitude", QJsonObject{{"q", q}, {"flags", flags}}}});
    QVERIFY(_fixture->flushFromPeer());

    // A float quaternion straight up reads a few hundredths of a degree off.
    const auto value = [](Fact *fact) { return fact->rawValue().toDouble(); };
    QVERIFY2(std::abs(value(_gimbal->absoluteRoll()) - roll) < 0.05, qPrintable(_gimbal->absoluteRoll()->rawValueString()));
    QVERIFY2(std::abs(value(_gimbal->absolutePitch()) - pitch) < 0.05, qPrintable(_gimbal->absolutePitch()->rawValueString()));
    QVERIFY2(std::abs(value(_gimbal->bodyYaw()) - bodyYaw) < 0.05, qPrintable(_gimbal->bodyYaw()->rawValueString()));
    QVERIFY2(std::abs(value(_gimbal->absoluteYaw()) - absoluteYaw) < 0.05,
             qPrintable(_gimbal->absoluteYaw()->rawValueString()));
    QCOMPARE(_gimbal->yawLock(), yawLock);
}

void GimbalControllerTest::heldRateRepeatsUntilStopped()
{
    QVERIFY(startWithGimbal());
    // Each call flushes first, so the polling comparisons below see what has been sent up to that
    // moment.
    const auto rates = [this] { return atPeer(QStringLiteral("gimbalRates")); };

    controller()->gimbalPitchStart(1);
    // Nobody was in control: control is taken and the rate goes out at once.
    QTRY_COMPARE_WITH_TIMEOUT(rates().size(), 1, 10000);
    QVERIFY(!_fixture->peer().events(QStringLiteral("gimbalCommand"), {{"command", 1001}}).isEmpty());
    QJsonObject first = rates().first();
    // One unit of pitch is the default joystick speed of 20 degrees per second, seen here in
    // radians.
    QVERIFY(near(first.value("y"), 20 * kDegToRad));
    QVERIFY(near(first.value("z"), 0));
    // Roll is not commanded. JSON has no NaN, so the peer reports it as a string.
    QCOMPARE(first.value("x").toString(), QStringLiteral("NaN"));
    QCOMPARE(first.value("flags").toInt(), 44);
    QCOMPARE(first.value("device").toInt(), 1);
    QCOMPARE(first.value("targetComponent").toInt(), 1);
    QCOMPARE(first.value("targetSystem").toInt(), 1);

    // Once per 500 ms while held, and not before.
    _fixture->clock().advance(GimbalController::kRateSendMsecs - 1);
    // One millisecond short of the period, so nothing new may have come yet.
    QCOMPARE(rates().size(), 1);
    // The second tick needs only the 1 ms left over from the check above; the third and fourth
    // take a full period each.
    for (int tick = 2; tick <= 4; ++tick) {
        _fixture->clock().advance(tick == 2 ? 1 : GimbalController::kRateSendMsecs);
        QTRY_COMPARE_WITH_TIMEOUT(rates().size(), tick, 10000);
        QVERIFY(near(rates().last().value("y"), 20 * kDegToRad));
    }

    // A second axis joins; releasing both ends the stream with one zero.
    controller()->gimbalYawStart(-1);
    // Starting an axis sends at once and does not wait for the next tick, so the count goes from 4
    // to 5.
    QTRY_COMPARE_WITH_TIMEOUT(rates().size(), 5, 10000);
    QVERIFY(near(rates().last().value("z"), -20 * kDegToRad));
    controller()->gimbalPitchStop();
    controller()->gimbalYawStop();
    // Each release sends too: the sixth message still turns the yaw, the seventh has both rates at
    // 0.
    QTRY_COMPARE_WITH_TIMEOUT(rates().size(), 7, 10000);
    QVERIFY(near(rates().last().value("y"), 0));
    QVERIFY(near(rates().last().value("z"), 0));
    _fixture->clock().advance(5 * GimbalController::kRateSendMsecs);
    // Five periods without a further message show that the zero rate was sent once and the
    // repeating has ended.
    QCOMPARE(rates().size(), 7);
}

void GimbalControllerTest::dragRates_data()
{
    QTest::addColumn<float>("pan");
    QTest::addColumn<float>("tilt");
    QTest::addColumn<double>("yawRate");
    QTest::addColumn<double>("pitchRate");
    QTest::addColumn<int>("deviceFlags");
    QTest::addColumn<int>("flags");

    // The edge belongs to the dead zone: an offset of exactly 0.05 still gives no rate.
    QTest::newRow("inside the dead zone") << 0.04f << -0.05f << 0.0 << 0.0 << 32 << 44;
    // The rate grows from the edge of the dead zone, not from the middle: (0.525 - 0.05) / (1 -
    // 0.05) = 0.5, half of the full 30 degrees per second.
    QTest::newRow("half way past the dead zone") << 0.525f << 0.0f << 15.0 << 0.0 << 32 << 44;
    // The offset is limited to -1 to 1, so -2 gives -30 and not -60.
    QTest::newRow("beyond the view is full speed") << -2.0f << 1.0f << -30.0 << 30.0 << 32 << 44;
    // A gimbal holding its heading keeps it while the operator drags.
    QTest::newRow("yaw locked") << 0.525f << 0.0f << 15.0 << 0.0 << 16 << 60;
}

void GimbalControllerTest::dragRates()
{
    QFETCH(float, pan);
    QFETCH(float, tilt);
    QFETCH(double, yawRate);
    QFETCH(double, pitchRate);
    QFETCH(int, deviceFlags);
    QFETCH(int, flags);

    // Control and attitude are part of the starting state, so the yaw lock is known before the
    // drag. Flag 16 in the attitude is what later adds 16 to the 44 and gives 60.
    QVERIFY(startWithGimbal({{"control", QJsonObject{{"sysid", MAVLinkProtocol::getSystemId()}, {"compid", 190}}},
                             {"attitude", QJsonObject{{"q", QJsonArray{1, 0, 0, 0}}, {"flags", deviceFlags}}}}));
    QCOMPARE(_gimbal->yawLock(), deviceFlags == 16);
    controller()->gimbalOnScreenControl(pan, tilt, false, true);
    // The gimbal object keeps its rates in degrees per second; only the message carries radians.
    QVERIFY(std::abs(_gimbal->yawRate() - yawRate) < 1e-4);
    QVERIFY(std::abs(_gimbal->pitchRate() - pitchRate) < 1e-4);
    const QJsonObject sent = _fixture->peer().waitForEvent(QStringLiteral("gimbalRates"));
    QVERIFY(near(sent.value("z"), yawRate * kDegToRad));
    QVERIFY(near(sent.value("y"), pitchRate * kDegToRad));
    QCOMPARE(sent.value("flags").toInt(), flags);
    // Neither flag: nothing.
    controller()->gimbalOnScreenControl(0.9f, 0.9f, false, false);
    // The count includes the one message of the drag, so the call with both switches off added
    // nothing.
    QCOMPARE(atPeer(QStringLiteral("gimbalRates")).size(), 1);
}

void GimbalControllerTest::dragEndSendsZeroRateBurst()
{
    QVERIFY(startWithGimbal({{"control", QJsonObject{{"sysid", MAVLinkProtocol::getSystemId()}, {"compid", 190}}}}));
    const auto zeros = [this] {
        int count = 0;
        for (const QJsonObject &rate : atPeer(QStringLiteral("gimbalRates"))) {
            // Only a message with both rates at 0 counts as a stop; a drag along one axis has one
            // of them at 0 as well.
            count += near(rate.value("y"), 0) && near(rate.value("z"), 0) ? 1 : 0;
        }
        return count;
    };

    // The view feeds the drag every 100 ms; then the drag ends.
    controller()->gimbalOnScreenControl(0.6f, 0.0f, false, true);
    _fixture->clock().advance(100);
    controller()->gimbalOnScreenControl(0.8f, 0.0f, false, true);
    controller()->gimbalOnScreenControlStop();
    // The first zero goes out with the stop itself, before the clock moves.
    QCOMPARE(zeros(), 1);
    for (int tick = 1; tick <= GimbalController::kStopRepeatCount; ++tick) {
        _fixture->clock().advance(GimbalController::kStopRepeatMsecs);
        QCOMPARE(zeros(), 1 + tick);
    }
    _fixture->clock().advance(2000);
    // One at once and 20 repeats make 21. The two further seconds show that the burst ends by
    // itself.
    QCOMPARE(zeros(), 21);
    // The 21 zeros and the two rates of the drag.
    QCOMPARE(atPeer(QStringLiteral("gimbalRates")).size(), 23);

    // A new drag cancels a running burst.
    controller()->gimbalOnScreenControlStop();
    _fixture->clock().advance(GimbalController::kStopRepeatMsecs);
    controller()->gimbalOnScreenControl(0.8f, 0.0f, false, true);
    _fixture->clock().advance(1000);
    // The second stop added one zero at once and one repeat, 21 + 2 = 23. Had the burst gone on
    // after the new drag, the second that passed would have added more, and its zeros would have
    // worked against the operator.
    QCOMPARE(zeros(), 23);
}

void GimbalControllerTest::silentManagerIsAskedBoundedTimes()
{
    QString error;
    // The peer is there but leaves all three kinds of message unanswered, so the discovery can
    // never complete.
    QVERIFY2(_fixture->start(GimbalPeer::config({{"silent", QJsonArray{"information", "status", "attitude"}}}), &error),
             qPrintable(error));
    emit _fixture->vehicle()->initialConnectCompleteChanged();
    // First sends only: the command queue resends each request with a higher confirmation.
    const auto informationRequests = [this] {
        int count = 0;
        for (const QJsonObject &frame : _fixture->commandsAtPeer(512)) {
            const QJsonObject fields = frame.value("fields").toObject();
            // The confirmation is 0 on a first send, so this counts the controller's own attempts
            // and leaves out the resends of one attempt.
            count += fields.value("param1").toInt() == 280 && fields.value("confirmation").toInt() == 0 ? 1 : 0;
        }
        return count;
    };
    // One request per heartbeat while none is pending, six in all; the request itself retries
    // and times out on the clock between heartbeats.
    for (int heartbeat = 0; heartbeat < 10; ++heartbeat) {
        GimbalPeer::sendHeartbeat(*_fixture);
        QVERIFY(_fixture->flushFromPeer());
        // Ten seconds of manual time between heartbeats let the pending request run out, so the
        // next heartbeat finds none open.
        _fixture->advance(10000);
    }
    QVERIFY(_fixture->flushToPeer());
    // Ten heartbeats are four more than the limit, so the count shows that the asking has stopped
    // and not merely that the loop ended.
    QCOMPARE(informationRequests(), 6);
    // A gimbal that is only partly known must not be offered to the operator.
    QCOMPARE(controller()->gimbals()->count(), 0);
    QVERIFY(!controller()->activeGimbal());
}

OBK_REGISTER_TEST(GimbalControllerTest);
#include "GimbalControllerTest.moc"
