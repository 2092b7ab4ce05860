/*
 * Plugs virtual devices in and out, edits the stored settings and checks what the joystick manager
 * makes of both. Two settings drive the cases: the name of the active joystick and a
 * comma-separated list of vehicle ids enabled for joystick control; the manager reads them and
 * also writes them back. Most cases attach devices and store settings before startManager(), since
 * the first scan acts on both, and call activeVehicle() after it. Device changes made later are
 * noticed with a delay and need timed waits, while setting changes act at once.
 */
#include "VirtualJoysticks.h"
#include "Vehicle/PeerVehicleFixture.h"
#include "common/AppMessageRecorder.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "Joystick/Joystick.h"
#include "Joystick/JoystickManager.h"
#include "Joystick/JoystickSDL.h"
#include "Joystick/SDLCompat.h"
#include "Settings/JoystickManagerSettings.h"
#include "Settings/JoystickSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QLoggingCategory>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The joystick manager with SDL's virtual joysticks as plugged devices: which joystick is
// active as devices come and go, and for which vehicles joystick control is on.
class JoystickManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startWithoutDevices();
    void storedNameChoosesTheActiveJoystick_data();
    void storedNameChoosesTheActiveJoystick();
    void hotPlugFollowsTheDevices();
    void enableListKeepsDecimalIds();
    void replacementJoystickDoesNotFly();
    void uncalibratedJoystickIsDisabledWhenItBecomesActive();
    void uncalibratedJoystickIsDisabledForTheNewActiveVehicle();
    void removedVehicleIsNoLongerFlown();
    void sensorUpdatesReachTheirJoystick_data();
    void sensorUpdatesReachTheirJoystick();
    void linkedGroupMembers();
    void followsANewSettingsManager();

private:
    // Starts the manager and waits for its first scan to list `names`.
    JoystickManager *startManager(const QStringList &names);
    // A vehicle of this id, made the active one.
    Vehicle *activeVehicle(int id);
    // Looked up anew at each call rather than kept, so after followsANewSettingsManager() restarts
    // the settings manager this gives the new manager's fact and not one that has gone.
    static Fact *activeName() { return SettingsManager::instance()->joystickManagerSettings()->activeJoystickName(); }
    static Fact *enabledIds() { return SettingsManager::instance()->joystickManagerSettings()->joystickEnabledVehiclesIds(); }

    std::unique_ptr<VirtualJoysticks> _devices;
    std::unique_ptr<PeerVehicleFixture> _fixture;
};

void JoystickManagerTest::initTestCase()
{
    SettingsManager::instance()->init();
    // Info lines of this category must be switched on to be emitted at all;
    // hotPlugFollowsTheDevices() looks for one of them.
    QLoggingCategory::setFilterRules(QStringLiteral("Joystick.JoystickManager.info=true"));
}

void JoystickManagerTest::init()
{
    // Both settings outlive a case, and the manager itself writes to them, so they are emptied
    // before each one.
    activeName()->setRawValue(QString());
    enabledIds()->setRawValue(QString());
    _devices = std::make_unique<VirtualJoysticks>();
}

void JoystickManagerTest::cleanup()
{
    // Only cases that called activeVehicle() have a fixture. The vehicle is deactivated while the
    // manager and its joysticks still exist, and the clock is moved past the phase delay so that
    // the change is complete before anything is deleted.
    if (_fixture) {
        MultiVehicleManager::instance()->setActiveVehicle(nullptr);
        _fixture->advance(MultiVehicleManager::kPhaseDelayMsecs + 1);
    }
    _devices.reset();
    // The manager is a singleton that would otherwise carry its joysticks into the next case. It
    // is deleted after the devices and before the fixture, whose vehicle it may have been flying.
    delete JoystickManager::instance();
    _fixture.reset();
}

JoystickManager *JoystickManagerTest::startManager(const QStringList &names)
{
    JoystickManager *manager = JoystickManager::instance();
    manager->init();
    // The comparison depends on order as well as content, so callers pass the names sorted. A
    // mismatch prints both lists and gives null, which the caller's QVERIFY turns into a failure.
    if (manager->availableJoystickNames() != names) {
        qWarning() << "joysticks found:" << manager->availableJoystickNames() << "expected:" << names;
        return nullptr;
    }
    return manager;
}

Vehicle *JoystickManagerTest::activeVehicle(int id)
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    _fixture->setVehicleId(id);
    QString error;
    if (!_fixture->start({}, &error)) {
        qWarning() << "vehicle not started:" << error;
        return nullptr;
    }
    MultiVehicleManager::instance()->setActiveVehicle(_fixture->vehicle());
    // Activation finishes only after the phase delay on the fixture's clock. The result is asked
    // of the vehicle manager instead of the fixture, so it is the vehicle that really became
    // active.
    _fixture->advance(MultiVehicleManager::kPhaseDelayMsecs + 1);
    return MultiVehicleManager::instance()->activeVehicle();
}

void JoystickManagerTest::startWithoutDevices()
{
    activeName()->setRawValue(QStringLiteral("Pad B"));
    JoystickManager *manager = startManager({});
    QVERIFY(manager);
    QCOMPARE(manager->joystickCount(), 0);
    QVERIFY(!manager->activeJoystick());
    // Finding no device must not overwrite the stored choice: the name is still there for when
    // that joystick is plugged in again.
    QCOMPARE(activeName()->rawValue().toString(), QStringLiteral("Pad B"));
}

void JoystickManagerTest::storedNameChoosesTheActiveJoystick_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("attached");
    QTest::addColumn<QString>("active");

    QTest::newRow("stored name attached") << "Pad B" << QStringList{"Pad A", "Pad B"} << "Pad B";
    QTest::newRow("stored name missing: first by name") << "Pad B" << QStringList{"Pad C", "Pad A"} << "Pad A";
    QTest::newRow("nothing stored") << "" << QStringList{"Pad B"} << "Pad B";
}

void JoystickManagerTest::storedNameChoosesTheActiveJoystick()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, attached);
    QFETCH(QString, active);

    // Stored before the manager starts, because its first scan already picks the active joystick.
    activeName()->setRawValue(stored);
    for (const QString &name : attached) {
        QVERIFY(_devices->attach(name, 2, 2) >= 0);
    }
    // startManager() expects sorted names. In the second row "Pad C", "Pad A" becomes "Pad A",
    // "Pad C", and since the stored "Pad B" is absent, "Pad A" is the active one.
    attached.sort();
    JoystickManager *manager = startManager(attached);
    QVERIFY(manager);
    QVERIFY(manager->activeJoystick());
    QCOMPARE(manager->activeJoystick()->name(), active);
    // A fallback choice is written back: in the second row the setting changes from "Pad B" to
    // "Pad A".
    QCOMPARE(activeName()->rawValue().toString(), active);
}

void JoystickManagerTest::hotPlugFollowsTheDevices()
{
    JoystickManager *manager = startManager({});
    QVERIFY(manager);
    LogLineRecorder log(QStringLiteral("Joystick.JoystickManager"));
    QSignalSpy activeChanged(manager, &JoystickManager::activeJoystickChanged);

    const int padA = _devices->attach(QStringLiteral("Pad A"), 2, 2);
    // The manager learns of a new device some time after attach() returns, hence the wait with a
    // time limit.
    QTRY_COMPARE_WITH_TIMEOUT(manager->availableJoystickNames(), QStringList{QStringLiteral("Pad A")}, 10000);
    QVERIFY(log.contains(QStringLiteral("New joystick added: Pad A")));
    QVERIFY(_devices->attach(QStringLiteral("Pad B"), 2, 2) >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(manager->joystickCount(), 2, 10000);
    // A second device does not take over from the active one.
    QCOMPARE(manager->activeJoystick()->name(), QStringLiteral("Pad A"));
    // Drops the signals of the two arrivals, so the count below starts at the unplugging.
    activeChanged.clear();

    // Unplugging the active joystick: none, then the one left, whose name is now the stored one.
    QVERIFY(_devices->unplug(padA));
    QTRY_COMPARE_WITH_TIMEOUT(manager->availableJoystickNames(), QStringList{QStringLiteral("Pad B")}, 10000);
    // Exactly two signals: a null first, so listeners let go of the removed joystick, and then its
    // replacement.
    QCOMPARE(activeChanged.size(), 2);
    QCOMPARE(activeChanged.at(0).at(0).value<Joystick *>(), nullptr);
    QCOMPARE(activeChanged.at(1).at(0).value<Joystick *>(), manager->joystickByName(QStringLiteral("Pad B")));
    QCOMPARE(activeName()->rawValue().toString(), QStringLiteral("Pad B"));

    // Plugged back, the first one stays second.
    QVERIFY(_devices->attach(QStringLiteral("Pad A"), 2, 2) >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(manager->joystickCount(), 2, 10000);
    QCOMPARE(manager->activeJoystick()->name(), QStringLiteral("Pad B"));
}

void JoystickManagerTest::enableListKeepsDecimalIds()
{
    JoystickManager *manager = startManager({});
    QVERIFY(manager);
    QSignalSpy enabledChanged(manager, &JoystickManager::activeJoystickEnabledForActiveVehicleChanged);
    // The empty entries are there to show when the list is rewritten: they stay as long as nothing
    // is changed and disappear with the first real change.
    enabledIds()->setRawValue(QStringLiteral(",,1,,"));
    enabledChanged.clear();
    // Without an active vehicle nothing changes.
    manager->setActiveJoystickEnabledForActiveVehicle(true);
    QCOMPARE(enabledIds()->rawValue().toString(), QStringLiteral(",,1,,"));
    QCOMPARE(enabledChanged.size(), 0);

    Vehicle *vehicle = activeVehicle(42);
    QVERIFY(vehicle);
    QVERIFY(!manager->joystickEnabledForVehicle(vehicle));
    manager->setActiveJoystickEnabledForActiveVehicle(true);
    // The list was split, its empty parts dropped and the new id appended: ",,1,," with 42 added
    // becomes "1,42".
    QCOMPARE(enabledIds()->rawValue().toString(), QStringLiteral("1,42"));
    QVERIFY(manager->joystickEnabledForVehicle(vehicle));

    // The id is listed twice on purpose. Disabling has to remove both, since one left over would
    // keep the vehicle enabled.
    enabledIds()->setRawValue(QStringLiteral("42,1,42"));
    manager->setActiveJoystickEnabledForActiveVehicle(false);
    QCOMPARE(enabledIds()->rawValue().toString(), QStringLiteral("1"));
    QVERIFY(!manager->joystickEnabledForVehicle(vehicle));
}

void JoystickManagerTest::replacementJoystickDoesNotFly()
{
    const int padA = _devices->attach(QStringLiteral("Pad A"), 4, 2);
    QVERIFY(_devices->attach(QStringLiteral("Pad B"), 4, 2) >= 0);
    activeName()->setRawValue(QStringLiteral("Pad A"));
    JoystickManager *manager = startManager({QStringLiteral("Pad A"), QStringLiteral("Pad B")});
    QVERIFY(manager);
    // Both joysticks are calibrated, so a missing calibration cannot be what switches control off
    // after the replacement.
    for (const QString &name : manager->availableJoystickNames()) {
        manager->joystickByName(name)->settings()->calibrated()->setRawValue(true);
    }
    Vehicle *vehicle = activeVehicle(42);
    QVERIFY(vehicle);
    QVERIFY(!vehicle->joystickEnabled());
    manager->setActiveJoystickEnabledForActiveVehicle(true);
    QVERIFY(vehicle->joystickEnabled());
    QVERIFY(manager->activeJoystick()->isRunning());

    AppMessageRecorder messages;
    QVERIFY(_devices->unplug(padA));
    QTRY_COMPARE_WITH_TIMEOUT(manager->availableJoystickNames(), QStringList{QStringLiteral("Pad B")}, 10000);
    QCOMPARE(manager->activeJoystick()->name(), QStringLiteral("Pad B"));
    // The id 42 has been taken off the list, not just ignored for now. Pad B flies the vehicle
    // only after the operator enables it again.
    QCOMPARE(enabledIds()->rawValue().toString(), QString());
    QVERIFY(!manager->activeJoystickEnabledForActiveVehicle());
    QVERIFY(!vehicle->joystickEnabled());
    QVERIFY(!manager->activeJoystick()->isRunning());
    QVERIFY(messages.contains(QStringLiteral("Joystick control of vehicle 42 is off")));
}

void JoystickManagerTest::uncalibratedJoystickIsDisabledWhenItBecomesActive()
{
    QVERIFY(_devices->attach(QStringLiteral("Pad A"), 4, 2) >= 0);
    QVERIFY(_devices->attach(QStringLiteral("Pad B"), 4, 2) >= 0);
    activeName()->setRawValue(QStringLiteral("Pad A"));
    enabledIds()->setRawValue(QStringLiteral("7"));
    JoystickManager *manager = startManager({QStringLiteral("Pad A"), QStringLiteral("Pad B")});
    QVERIFY(manager);
    // Calibration is kept per joystick. Pad A has to be calibrated before vehicle 7 becomes
    // active, otherwise the activation itself would remove the id, as the next case shows.
    manager->joystickByName(QStringLiteral("Pad B"))->settings()->calibrated()->setRawValue(false);
    manager->joystickByName(QStringLiteral("Pad A"))->settings()->calibrated()->setRawValue(true);
    QVERIFY(activeVehicle(7));
    QVERIFY(manager->activeJoystickEnabledForActiveVehicle());

    // Choosing the uncalibrated joystick switches joystick control of the vehicle off.
    activeName()->setRawValue(QStringLiteral("Pad B"));
    // No wait is needed here: writing the setting switches the joystick and empties the list
    // before setRawValue() returns.
    QCOMPARE(manager->activeJoystick()->name(), QStringLiteral("Pad B"));
    QCOMPARE(enabledIds()->rawValue().toString(), QString());
    QVERIFY(!manager->activeJoystick()->isRunning());
}

void JoystickManagerTest::uncalibratedJoystickIsDisabledForTheNewActiveVehicle()
{
    QVERIFY(_devices->attach(QStringLiteral("Pad A"), 4, 2) >= 0);
    activeName()->setRawValue(QStringLiteral("Pad A"));
    enabledIds()->setRawValue(QStringLiteral("3,7"));
    JoystickManager *manager = startManager({QStringLiteral("Pad A")});
    QVERIFY(manager);
    manager->joystickByName(QStringLiteral("Pad A"))->settings()->calibrated()->setRawValue(false);

    // Vehicle 7 becomes active while enabled for an uncalibrated joystick: its enabling goes, vehicle 3's stays.
    QVERIFY(activeVehicle(7));
    QCOMPARE(enabledIds()->rawValue().toString(), QStringLiteral("3"));
    QVERIFY(!manager->activeJoystickEnabledForActiveVehicle());
    QVERIFY(!manager->activeJoystick()->isRunning());
}

void JoystickManagerTest::removedVehicleIsNoLongerFlown()
{
    QVERIFY(_devices->attach(QStringLiteral("Pad A"), 4, 2) >= 0);
    activeName()->setRawValue(QStringLiteral("Pad A"));
    enabledIds()->setRawValue(QStringLiteral("9"));
    JoystickManager *manager = startManager({QStringLiteral("Pad A")});
    QVERIFY(manager);
    manager->joystickByName(QStringLiteral("Pad A"))->settings()->calibrated()->setRawValue(true);
    Vehicle *vehicle = activeVehicle(9);
    QVERIFY(vehicle);
    // Being enabled, calibrated and active together is enough to start polling; no call to enable
    // it was made in this case.
    QVERIFY(manager->activeJoystick()->isRunning());

    // The vehicle manager's first removal step: the joystick stops before another vehicle is made active.
    emit MultiVehicleManager::instance()->vehicleRemoved(vehicle);
    // The clock is not advanced after the signal, so the stop has to happen in direct response to
    // it and not at the end of a delayed vehicle change.
    QVERIFY(!manager->activeJoystick()->isRunning());
    QVERIFY(!manager->activeJoystickEnabledForActiveVehicle());
}

void JoystickManagerTest::sensorUpdatesReachTheirJoystick_data()
{
    QTest::addColumn<int>("sensor");
    QTest::addColumn<QString>("kind");

    QTest::newRow("accelerometer") << int(sdl3::SensorAccel) << "accel";
    QTest::newRow("right accelerometer") << int(sdl3::SensorAccelR) << "accel";
    QTest::newRow("gyroscope") << int(sdl3::SensorGyro) << "gyro";
    QTest::newRow("left gyroscope") << int(sdl3::SensorGyroL) << "gyro";
    // A type that is neither accelerometer nor gyroscope must change no record and send no signal.
    QTest::newRow("other sensor type") << 99 << "none";
}

// The event watcher's sensor events are kept as the device's last record and announced by its joystick.
void JoystickManagerTest::sensorUpdatesReachTheirJoystick()
{
    QFETCH(int, sensor);
    QFETCH(QString, kind);

    const int instanceId = _devices->attach(QStringLiteral("Pad A"), 2, 2);
    QVERIFY(instanceId >= 0);
    JoystickManager *manager = startManager({QStringLiteral("Pad A")});
    QVERIFY(manager);
    auto *joystick = qobject_cast<JoystickSDL *>(manager->joystickByName(QStringLiteral("Pad A")));
    QVERIFY(joystick);
    QSignalSpy gyro(joystick, &Joystick::gyroscopeDataUpdated);
    QSignalSpy accel(joystick, &Joystick::accelerometerDataUpdated);

    // All three values are exact in binary floating point, so the vectors can be compared for
    // equality.
    const float x = 1.5F;
    const float y = -2.0F;
    const float z = 9.75F;
    // The slot is called by name through the meta-object, as the event watcher's updates would
    // arrive. The call returns false if the name or the argument types do not match, which QVERIFY
    // reports.
    QVERIFY(QMetaObject::invokeMethod(manager, "_handleSensorUpdate", Q_ARG(int, joystick->instanceId()),
                                      Q_ARG(int, sensor), Q_ARG(float, x), Q_ARG(float, y), Q_ARG(float, z)));
    // An instance no joystick has is ignored.
    QVERIFY(QMetaObject::invokeMethod(manager, "_handleSensorUpdate", Q_ARG(int, joystick->instanceId() + 1000),
                                      Q_ARG(int, sensor), Q_ARG(float, 0), Q_ARG(float, 0), Q_ARG(float, 0)));

    const QVector3D expected(x, y, z);
    // This also covers the second call with the unknown instance. Had it reached this joystick,
    // the count would be 2 and the record would be zeros instead of 1.5, -2, 9.75.
    QCOMPARE(gyro.count(), kind == QStringLiteral("gyro") ? 1 : 0);
    QCOMPARE(accel.count(), kind == QStringLiteral("accel") ? 1 : 0);
    QCOMPARE(joystick->gyroscopeData(), kind == QStringLiteral("gyro") ? expected : QVector3D());
    QCOMPARE(joystick->accelerometerData(), kind == QStringLiteral("accel") ? expected : QVector3D());
}

void JoystickManagerTest::linkedGroupMembers()
{
    QVERIFY(_devices->attach(QStringLiteral("Pad A"), 2, 2) >= 0);
    QVERIFY(_devices->attach(QStringLiteral("Pad B"), 2, 2) >= 0);
    QVERIFY(_devices->attach(QStringLiteral("Pad C"), 2, 2) >= 0);
    JoystickManager *manager = startManager({QStringLiteral("Pad A"), QStringLiteral("Pad B"), QStringLiteral("Pad C")});
    QVERIFY(manager);
    // Pad C joins before Pad A, yet the members come back as A, C: the order is that of the names,
    // not of joining.
    manager->joystickByName(QStringLiteral("Pad C"))->setLinkedGroupId(QStringLiteral("dual"));
    manager->joystickByName(QStringLiteral("Pad A"))->setLinkedGroupId(QStringLiteral("dual"));

    QCOMPARE(manager->linkedGroupMembers(QStringLiteral("dual")), (QStringList{QStringLiteral("Pad A"), QStringLiteral("Pad C")}));
    // Group ids are compared with regard to case, so "Dual" does not match "dual".
    QCOMPARE(manager->linkedGroupMembers(QStringLiteral("Dual")), QStringList());
    // Pad B has no group, yet an empty group id names nobody.
    QCOMPARE(manager->linkedGroupMembers(QString()), QStringList());
}

// A settings manager started anew while the joystick manager lives on, as the window tests do for
// each case: the old manager's groups go with it, and the joystick manager reads and follows the
// new one's. Last: the restart also ends what lives as long as the application object.
void JoystickManagerTest::followsANewSettingsManager()
{
    QVERIFY(_devices->attach(QStringLiteral("Pad A"), 2, 2) >= 0);
    JoystickManager *manager = startManager({QStringLiteral("Pad A")});
    QVERIFY(manager);
    SettingsTestHelpers::restartSettingsManager();
    // Pad B is not attached yet. The name is stored only in the new manager, so choosing Pad B
    // after the next scan proves that the new settings were read.
    activeName()->setRawValue(QStringLiteral("Pad B"));

    // The scan after a device comes reads the stored name from the new manager.
    QVERIFY(_devices->attach(QStringLiteral("Pad B"), 2, 2) >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(manager->joystickCount(), 2, 10000);
    QVERIFY(manager->activeJoystick());
    QCOMPARE(manager->activeJoystick()->name(), QStringLiteral("Pad B"));
    // Checks the other half: the joystick manager also reacts to changes of the new manager's
    // fact, without a scan in between.
    activeName()->setRawValue(QStringLiteral("Pad A"));
    QCOMPARE(manager->activeJoystick()->name(), QStringLiteral("Pad A"));
}

OBK_REGISTER_TEST(JoystickManagerTest);
#include "JoystickManagerTest.moc"
