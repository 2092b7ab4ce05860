/*
 * Runs the whole path from a virtual device through JoystickManager and the joystick's own polling
 * thread to the messages the peer receives. init() writes the calibration and the manager's
 * choices into the settings, and startFlying() brings up first the vehicle and then the device,
 * which the manager picks by its stored name. Sending follows the fixture's clock, which the tests
 * advance by hand, whereas the polling thread and UDP take real time; results are therefore
 * awaited with QTRY macros. cleanup() takes everything down in the opposite order.
 */
#include "VirtualJoysticks.h"
#include "Vehicle/PeerVehicleFixture.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "Joystick/Joystick.h"
#include "Joystick/JoystickManager.h"
#include "Settings/AppSettings.h"
#include "Settings/JoystickManagerSettings.h"
#include "Settings/JoystickSettings.h"
#include "Settings/MavlinkActionsSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSettings>
#include <QtTest/QTest>

#include <memory>

// A calibrated joystick, stored as the operator left it, flies the scripted vehicle over real
// UDP: MANUAL_CONTROL at the set rate, button actions as commands, and nothing once unplugged.
class JoystickFlightTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sticksFlyAtTheSetRateUntilUnplugged();
    void buttonsSendTheirCommands();

private:
    // The stored joystick "Flight Stick" (calibrated, axes 0-3 on roll, pitch, yaw and
    // throttle), made active for vehicle 1; false when anything in the way fails.
    bool startFlying();
    // Counts all MANUAL_CONTROL messages the peer has recorded since the fixture started, so
    // callers compare two counts.
    int manualControlCount();

    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<VirtualJoysticks> _devices;
    // Index that attach() returned for the device; negative means that nothing is attached.
    int _stick = -1;

    // Links three places that must agree: the settings group, the stored active joystick and the
    // attached device.
    static constexpr char kName[] = "Flight Stick";
};

void JoystickFlightTest::initTestCase()
{
    SettingsManager::instance()->init();
    // Later rules win, so the verbose category stays quiet although the first rule matches it too.
    // The unplug test counts log lines from the Joystick categories.
    QLoggingCategory::setFilterRules(QStringLiteral("Joystick.*.debug=true\nJoystick.Joystick:verbose.debug=false"));
}

void JoystickFlightTest::init()
{
    QSettings settings;
    // The values are written straight into the group the joystick reads under its name, so they
    // have to be there before startFlying() attaches the device.
    settings.beginGroup(QStringLiteral("JoystickSettingsV2/") + QLatin1String(kName));
    settings.setValue(QStringLiteral("calibrated"), true);
    for (int axis = 0; axis < 4; axis++) {
        const QString prefix = QStringLiteral("JoystickAxisSettingsArray/%1/").arg(axis);
        // Function n sits on axis n, which is why the tests move pitch through axis 1.
        settings.setValue(prefix + QStringLiteral("function"), axis);
        settings.setValue(prefix + QStringLiteral("center"), 0);
        settings.setValue(prefix + QStringLiteral("min"), -32768);
        settings.setValue(prefix + QStringLiteral("max"), 32767);
        settings.setValue(prefix + QStringLiteral("deadband"), 0);
        settings.setValue(prefix + QStringLiteral("reversed"), false);
    }
    settings.endGroup();
    // Writes the values out, so that other QSettings objects see them.
    settings.sync();
    JoystickManagerSettings *manager = SettingsManager::instance()->joystickManagerSettings();
    manager->activeJoystickName()->setRawValue(QLatin1String(kName));
    // The scripted vehicle has id 1; without it in this list, startFlying() would find the
    // joystick not enabled and return false.
    manager->joystickEnabledVehiclesIds()->setRawValue(QStringLiteral("1"));
}

void JoystickFlightTest::cleanup()
{
    // Device and manager go while the vehicle still exists, so no joystick is left flying a
    // destroyed one.
    _devices.reset();
    delete JoystickManager::instance();
    // The fixture is made by startFlying() and not by init(), so it is null when a test fails
    // before that call.
    if (_fixture) {
        MultiVehicleManager::instance()->setActiveVehicle(nullptr);
        _fixture->advance(MultiVehicleManager::kPhaseDelayMsecs + 1);
    }
    _fixture.reset();
}

bool JoystickFlightTest::startFlying()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    QString error;
    if (!_fixture->start({}, &error)) {
        qWarning() << error;
        return false;
    }
    MultiVehicleManager::instance()->setActiveVehicle(_fixture->vehicle());
    // The switch to the new vehicle completes on the manual clock. It comes before the device is
    // attached, so the joystick finds an active vehicle.
    _fixture->advance(MultiVehicleManager::kPhaseDelayMsecs + 1);

    _devices = std::make_unique<VirtualJoysticks>();
    JoystickManager *manager = JoystickManager::instance();
    manager->init();
    _stick = _devices->attach(QLatin1String(kName), 4, 4);
    // Device detection runs in real time, so the wait does not advance the fixture's clock.
    if (_stick < 0 || !QTest::qWaitFor([manager] { return manager->activeJoystick(); }, OBKTest::peerStartMs)) {
        qWarning() << "no active joystick" << manager->availableJoystickNames();
        return false;
    }
    Joystick *joystick = manager->activeJoystick();
    if (joystick->name() != QLatin1String(kName) || !manager->activeJoystickEnabledForActiveVehicle()) {
        qWarning() << "not flying with" << joystick->name();
        return false;
    }
    // An active joystick may not be polling yet; only when its thread runs can stick and button
    // changes reach the vehicle.
    return QTest::qWaitFor([joystick] { return joystick->pollingThreadRunning(); }, OBKTest::peerStartMs);
}

int JoystickFlightTest::manualControlCount()
{
    return int(_fixture->fieldsAtPeer(QStringLiteral("MANUAL_CONTROL")).size());
}

void JoystickFlightTest::sticksFlyAtTheSetRateUntilUnplugged()
{
    QVERIFY(startFlying());
    QVERIFY(_devices->setAxis(_stick, 1, 16384));

    // Steps of the clock service: each period due sends one message, none is sent in between.
    const qint64 periodMsecs = 1000 / 25;
    // Each try advances the clock by one period of 40 ms. The first messages may still carry the
    // old stick position, so it goes on until pitch arrives: 16384 / 32767 is about 0.5, sent as
    // 500.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            _fixture->advance(periodMsecs);
            const QList<QJsonObject> sent = _fixture->fieldsAtPeer(QStringLiteral("MANUAL_CONTROL"));
            return !sent.isEmpty() && sent.last().value("x").toInt() == 500;
        }(),
        OBKTest::peerStartMs);
    const QJsonObject fields = _fixture->fieldsAtPeer(QStringLiteral("MANUAL_CONTROL")).last();
    QCOMPARE(fields.value("y").toInt(), 0);
    // Throttle was not moved: the centred stick is 0.5 on the 0..1 range, hence 500 and not 0.
    QCOMPARE(fields.value("z").toInt(), 500);
    QCOMPARE(fields.value("r").toInt(), 0);
    QCOMPARE(fields.value("target").toInt(), 1);
    const QJsonObject frame = _fixture->peer().events(QStringLiteral("message"), {{"name", "MANUAL_CONTROL"}}).last();
    QCOMPARE(frame.value("sysid").toInt(), 255);
    QCOMPARE(frame.value("compid").toInt(), 190);

    // Taken only now, because the wait above sent a number of messages that is not fixed.
    const int before = manualControlCount();
    for (int step = 1; step <= 25; step++) {
        _fixture->advance(periodMsecs);
        // Waiting for each message before the next step ties one message to one period; a single
        // jump of 1000 ms would not show that.
        QTRY_COMPARE_WITH_TIMEOUT(manualControlCount(), before + step, OBKTest::peerStartMs);
    }
    QVERIFY(qAbs(manualControlCount() - before - 25) <= 2);

    // Unplugged: the polling thread asks for one rescan, the joystick goes, the flow stops.
    LogLineRecorder log(QStringLiteral("Joystick."));
    JoystickManager *manager = JoystickManager::instance();
    QVERIFY(_devices->unplug(_stick));
    QTRY_VERIFY_WITH_TIMEOUT(manager->joystickCount() == 0 && !manager->activeJoystick(), OBKTest::peerStartMs);
    // A poll that keeps failing must not ask for a rescan each time; no such line at all is
    // accepted too.
    QVERIFY(log.count(QStringLiteral("Triggering joystick rescan after failure")) <= 1);
    const int stopped = manualControlCount();
    // Ten periods, 400 ms, would bring ten more messages if anything were still sending.
    _fixture->advance(10 * periodMsecs);
    QCOMPARE(manualControlCount(), stopped);
}

void JoystickFlightTest::buttonsSendTheirCommands()
{
    // A MAVLink action labelled like a flight mode, and one of its own.
    const QString folder = SettingsManager::instance()->appSettings()->mavlinkActionsSavePath();
    QVERIFY(QDir().mkpath(folder));
    QFile file(QDir(folder).filePath(QStringLiteral("joystick-actions.json")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QJsonArray actions{
        QJsonObject{{"label", "Hold"}, {"description", "same name as a mode"}, {"mavCmd", 31001}},
        QJsonObject{{"label", "Lights"}, {"description", "user command"}, {"mavCmd", 31002}, {"param1", 3}}};
    file.write(QJsonDocument(QJsonObject{{"fileType", "MavlinkActions"}, {"version", 1}, {"actions", actions}}).toJson());
    file.close();
    // Names the file only, without its folder. It is set before startFlying(), so the joystick
    // finds the actions when it is created.
    SettingsManager::instance()->mavlinkActionsSettings()->joystickActionsFile()->setRawValue(QStringLiteral("joystick-actions.json"));

    QVERIFY(startFlying());
    Joystick *joystick = JoystickManager::instance()->activeJoystick();
    joystick->setButtonAction(0, QStringLiteral("Emergency Stop"));
    joystick->setButtonAction(1, QStringLiteral("Lights"));
    joystick->setButtonAction(2, QStringLiteral("Hold"));

    // Buttons stay down after a press. As each press uses another button with an action of its
    // own, it still counts as a new one.
    const auto press = [&](int button) {
        return _devices->setButton(_stick, button, true);
    };
    QVERIFY(press(0));
    QTRY_COMPARE_WITH_TIMEOUT(_fixture->commandsAtPeer(400).size(), 1, OBKTest::peerStartMs);
    QCOMPARE(_fixture->commandsAtPeer(400).first().value("fields").toObject().value("param2").toDouble(), 21196.0);

    QVERIFY(press(1));
    QTRY_COMPARE_WITH_TIMEOUT(_fixture->commandsAtPeer(31002).size(), 1, OBKTest::peerStartMs);
    QCOMPARE(_fixture->commandsAtPeer(31002).first().value("fields").toObject().value("param1").toDouble(), 3.0);

    // The flight mode wins over the action of the same label.
    QVERIFY(press(2));
    // Seeing the mode change and then flushing makes sure that command 31001, had it been sent,
    // would be among the recorded ones.
    _fixture->peer().waitForEvent(QStringLiteral("setMode"));
    QVERIFY(_fixture->flushToPeer());
    QVERIFY(_fixture->commandsAtPeer(31001).isEmpty());
    // Empties the setting again, so that the actions file does not carry over into another test.
    SettingsManager::instance()->mavlinkActionsSettings()->joystickActionsFile()->setRawValue(QString());
}

OBK_REGISTER_TEST(JoystickFlightTest);
#include "JoystickFlightTest.moc"
