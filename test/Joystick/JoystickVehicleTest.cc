#include "FakeJoystick.h"
#include "Vehicle/PeerVehicleFixture.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "Settings/FlyViewSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QSettings>
#include <QtTest/QTest>

#include <atomic>
#include <functional>
#include <memory>

// The joystick's polling thread flying the scripted vehicle over real UDP: what arrives on the wire
// for the sticks, the buttons and the extra axes, and that nothing arrives when it must not. The
// axis step runs on the fixture's manual clock; the test knows a cycle has run with the new time
// once two raw-input reports have followed its clock step.
class JoystickVehicleTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sticksOnTheWire();
    void uncalibratedSendsNothing();
    void emergencyStopButton();
    void extraAxisOverRcOverride();
    void extensionAxesOnTheWire();
    void unplugStopsTheFlow();
    void cameraActionsOnlyForTheActiveVehicle();

private:
    // Builds the calibrated joystick, lets `setUp` change it while no thread runs, then flies.
    bool startFlying(const std::function<void(FakeJoystick &)> &setUp = {});
    // Moves the clock on by one axis period and returns once a whole cycle has run after it.
    bool nextAxisStep();
    QList<QJsonObject> messagesAtPeer(const QString &name);

    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<FakeJoystick> _joystick;
    std::atomic<int> _cycles{0};
    int _rescans = 0;
};

namespace {

QList<int> channels(const QJsonObject &fields, int first, int last)
{
    QList<int> values;
    for (int channel = first; channel <= last; ++channel) {
        values.append(fields.value(QStringLiteral("chan%1_raw").arg(channel)).toInt());
    }
    return values;
}

} // namespace

void JoystickVehicleTest::init()
{
    QSettings().clear();
    _cycles = 0;
    _rescans = 0;
    Joystick::ManagerHooks hooks;
    hooks.activeJoystickEnabledForActiveVehicle = []() { return true; };
    hooks.joystickEnabledForVehicle = [](Vehicle *) { return true; };
    hooks.activeJoystick = [this]() -> Joystick * { return _joystick.get(); };
    hooks.checkForAddedOrRemovedJoysticks = [this]() { ++_rescans; };
    Joystick::setManagerHooks(hooks);
    _fixture = std::make_unique<PeerVehicleFixture>();
}

void JoystickVehicleTest::cleanup()
{
    _joystick.reset();
    MultiVehicleManager::instance()->setActiveVehicle(nullptr);
    _fixture->advance(MultiVehicleManager::kPhaseDelayMsecs);
    _fixture.reset();
    Joystick::setManagerHooks({});
}

bool JoystickVehicleTest::startFlying(const std::function<void(FakeJoystick &)> &setUp)
{
    QString error;
    if (!_fixture->start({}, &error)) {
        qWarning() << error;
        return false;
    }
    storeCalibratedSticks(QStringLiteral("Pad"));

    // More than sixteen buttons: the upper ones travel in their own word.
    _joystick = std::make_unique<FakeJoystick>(QStringLiteral("Pad"), 6, 20);
    if (setUp) {
        setUp(*_joystick);
    }
    // Counted on the polling thread as each cycle begins: a count taken after a clock step, plus
    // two, means a whole cycle has run with the new time.
    (void)connect(
        _joystick.get(), &Joystick::rawInputChanged, _joystick.get(), [this]() { ++_cycles; }, Qt::DirectConnection);
    MultiVehicleManager::instance()->setActiveVehicle(_fixture->vehicle());
    _fixture->advance(MultiVehicleManager::kPhaseDelayMsecs);
    // Flying first, then counting cycles: every counted cycle already flies the vehicle, so once
    // one has ended the axis step's first deadline is set and the clock may move.
    _joystick->_startPollingForVehicle(*_fixture->vehicle());
    _joystick->startRawInputCapture();
    return QTest::qWaitFor([this]() { return _cycles >= 2; }, 10000);
}

bool JoystickVehicleTest::nextAxisStep()
{
    _fixture->clock().advance(40);
    const int seen = _cycles.load();
    return QTest::qWaitFor([this, seen]() { return _cycles.load() >= seen + 2; }, 10000);
}

QList<QJsonObject> JoystickVehicleTest::messagesAtPeer(const QString &name)
{
    if (!_fixture->flushToPeer()) {
        return {};
    }
    return _fixture->peer().events(QStringLiteral("message"), {{"name", name}});
}

void JoystickVehicleTest::sticksOnTheWire()
{
    QVERIFY(startFlying());
    _joystick->setAxis(pitchFunction, 16384);
    _joystick->setButton(3, true);
    _joystick->setButton(17, true);
    QVERIFY(nextAxisStep());

    const QList<QJsonObject> sent = messagesAtPeer(QStringLiteral("MANUAL_CONTROL"));
    QVERIFY(!sent.isEmpty());
    const QJsonObject &frame = sent.last();
    QCOMPARE(frame.value("sysid").toInt(), 255);
    QCOMPARE(frame.value("compid").toInt(), 190);
    const QJsonObject fields = frame.value("fields").toObject();
    QCOMPARE(fields.value("x").toInt(), 500);
    QCOMPARE(fields.value("y").toInt(), 0);
    QCOMPARE(fields.value("z").toInt(), 500);
    QCOMPARE(fields.value("r").toInt(), 0);
    QCOMPARE(fields.value("buttons").toInt(), 1 << 3);
    QCOMPARE(fields.value("buttons2").toInt(), 1 << (17 - 16));
    QCOMPARE(fields.value("enabled_extensions").toInt(), 0);
    QVERIFY(messagesAtPeer(QStringLiteral("RC_CHANNELS_OVERRIDE")).isEmpty());
}

void JoystickVehicleTest::uncalibratedSendsNothing()
{
    QVERIFY(startFlying([](FakeJoystick &joystick) { joystick.settings()->calibrated()->setRawValue(false); }));
    QVERIFY(nextAxisStep());
    QVERIFY(nextAxisStep());
    QVERIFY(messagesAtPeer(QStringLiteral("MANUAL_CONTROL")).isEmpty());

    _joystick->settings()->calibrated()->setRawValue(true);
    QVERIFY(nextAxisStep());
    QCOMPARE(messagesAtPeer(QStringLiteral("MANUAL_CONTROL")).size(), 1);
}

void JoystickVehicleTest::emergencyStopButton()
{
    QVERIFY(startFlying([](FakeJoystick &joystick) { joystick.setButtonAction(0, QStringLiteral("Emergency Stop")); }));
    _joystick->setButton(0, true);
    const QJsonObject command =
        _fixture->peer().waitForEvent(QStringLiteral("message"), {{"name", QStringLiteral("COMMAND_LONG")}});
    const QJsonObject fields = command.value("fields").toObject();
    QCOMPARE(fields.value("command").toInt(), 400);
    QCOMPARE(fields.value("param1").toDouble(), 0.0);
    QCOMPARE(fields.value("param2").toDouble(), 21196.0);
}

void JoystickVehicleTest::extraAxisOverRcOverride()
{
    bool invalidated = false;
    QVERIFY(startFlying([&invalidated](FakeJoystick &joystick) {
        joystick.settings()->enableAdditionalAxis1()->setRawValue(true);
        // Enabling an axis invalidates the calibration until the axis has a function.
        invalidated = !joystick.settings()->calibrated()->rawValue().toBool();
        joystick._setJoystickAxisForAxisFunction(additionalAxis1Function, 4);
        joystick.settings()->calibrated()->setRawValue(true);
        joystick.settings()->additionalAxesFunction()->setRawValue(1);
        joystick.setAxis(4, 16384);
    }));
    QVERIFY(invalidated);
    QVERIFY(nextAxisStep());
    QList<QJsonObject> overrides = messagesAtPeer(QStringLiteral("RC_CHANNELS_OVERRIDE"));
    QCOMPARE(overrides.size(), 1);
    QJsonObject fields = overrides.first().value("fields").toObject();
    QCOMPARE(channels(fields, 1, 4), QList<int>(4, 65535));
    QCOMPARE(channels(fields, 5, 10), (QList<int>{1750, 0, 0, 0, 65534, 65534}));
    const QJsonObject manualWithOverride =
        messagesAtPeer(QStringLiteral("MANUAL_CONTROL")).last().value("fields").toObject();
    QCOMPARE(manualWithOverride.value("enabled_extensions").toInt(), 0);

    // Back to MANUAL_CONTROL: one release, then the axis travels as aux1.
    _joystick->settings()->additionalAxesFunction()->setRawValue(0);
    QVERIFY(nextAxisStep());
    QVERIFY(nextAxisStep());
    overrides = messagesAtPeer(QStringLiteral("RC_CHANNELS_OVERRIDE"));
    QCOMPARE(overrides.size(), 2);
    fields = overrides.last().value("fields").toObject();
    QCOMPARE(channels(fields, 1, 10), (QList<int>{65535, 65535, 65535, 65535, 0, 0, 0, 0, 65534, 65534}));
    const QJsonObject manual = messagesAtPeer(QStringLiteral("MANUAL_CONTROL")).last().value("fields").toObject();
    QCOMPARE(manual.value("aux1").toInt(), 500);
    QCOMPARE(manual.value("enabled_extensions").toInt(), 1 << 2);

    // An override still in force is released once when the vehicle stops being flown.
    _joystick->settings()->additionalAxesFunction()->setRawValue(1);
    QVERIFY(nextAxisStep());
    _joystick->_stopAllPollingForVehicle();
    // The raw-input capture keeps the thread running without the vehicle.
    QVERIFY(_joystick->isRunning());
    QCOMPARE(_joystick->pollingVehicle(), nullptr);
    overrides = messagesAtPeer(QStringLiteral("RC_CHANNELS_OVERRIDE"));
    QCOMPARE(overrides.size(), 4);
    QCOMPARE(channels(overrides.at(2).value("fields").toObject(), 5, 5), QList<int>{1750});
    QCOMPARE(channels(overrides.at(3).value("fields").toObject(), 5, 5), QList<int>{0});
}

// Each extension travels from its own axis: pitch in "s", roll in "t".
void JoystickVehicleTest::extensionAxesOnTheWire()
{
    QVERIFY(startFlying([](FakeJoystick &joystick) {
        joystick.settings()->enableManualControlPitchExtension()->setRawValue(true);
        joystick.settings()->enableManualControlRollExtension()->setRawValue(true);
        joystick._setJoystickAxisForAxisFunction(pitchExtensionFunction, 4);
        joystick._setJoystickAxisForAxisFunction(rollExtensionFunction, 5);
        joystick.settings()->calibrated()->setRawValue(true);
        joystick.setAxis(4, 16384);
        joystick.setAxis(5, -16384);
    }));
    QVERIFY(nextAxisStep());
    const QList<QJsonObject> sent = messagesAtPeer(QStringLiteral("MANUAL_CONTROL"));
    QVERIFY(!sent.isEmpty());
    const QJsonObject fields = sent.last().value("fields").toObject();
    QCOMPARE(fields.value("enabled_extensions").toInt(), 0b11);
    QCOMPARE(fields.value("s").toInt(), 500);
    QCOMPARE(fields.value("t").toInt(), -500);
}

void JoystickVehicleTest::unplugStopsTheFlow()
{
    QVERIFY(startFlying());
    QVERIFY(nextAxisStep());
    const int sent = messagesAtPeer(QStringLiteral("MANUAL_CONTROL")).size();
    QCOMPARE(sent, 1);

    _joystick->plugged = false;
    QTRY_VERIFY_WITH_TIMEOUT(!_joystick->isRunning(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(_rescans, 1, 10000);
    _fixture->clock().advance(400);
    QCoreApplication::processEvents();
    QCOMPARE(messagesAtPeer(QStringLiteral("MANUAL_CONTROL")).size(), sent);
    QCOMPARE(_rescans, 1);
    QCOMPARE(_joystick->closes.load(), 1);
}

void JoystickVehicleTest::cameraActionsOnlyForTheActiveVehicle()
{
    // The vehicle's simulated camera takes photos through the autopilot's trigger (203).
    SettingsManager::instance()->init();
    SettingsManager::instance()->flyViewSettings()->showSimpleCameraControl()->setRawValue(true);
    QVERIFY(startFlying());
    const auto triggers = [this] {
        return _fixture->flushToPeer() ? _fixture->commandsAtPeer(203).size() : -1;
    };
    emit _joystick->triggerCamera();
    QCOMPARE(triggers(), 1);

    // Flying a vehicle that is not the active one: its cameras hear nothing.
    _joystick->_stopAllPollingForVehicle();
    _fixture->clock().advance(500);
    MultiVehicleManager::instance()->setActiveVehicle(nullptr);
    _fixture->advance(MultiVehicleManager::kPhaseDelayMsecs);
    _joystick->_startPollingForVehicle(*_fixture->vehicle());
    emit _joystick->triggerCamera();
    QCOMPARE(triggers(), 1);
    SettingsManager::instance()->flyViewSettings()->showSimpleCameraControl()->setRawValue(false);
}

OBK_REGISTER_TEST(JoystickVehicleTest);
#include "JoystickVehicleTest.moc"
