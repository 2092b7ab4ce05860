/*
 * Cases put keys into QSettings or call the joystick's setters, then compare what the object holds
 * with what the settings hold. Constructing a FakeJoystick loads what is stored under its name, so
 * keys must be written before the constructor runs, and a second object of the same name serves as
 * the reload. Joystick reaches its manager through hooks that init() installs; they answer from
 * _active and record into _enabledWrites. The settings are shared by the whole process, so they
 * are emptied before and after each test function and data row.
 */
#include "FakeJoystick.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"

#include <QtCore/QSettings>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// What a joystick keeps in the settings file: its calibration and axis functions (stored in mode 2
// terms), its button assignments, the reset of an incomplete calibration, and device names that
// would otherwise nest groups.
class JoystickStorageTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void calibrationRoundTrip_data();
    void calibrationRoundTrip();
    void incompleteCalibrationResets_data();
    void incompleteCalibrationResets();
    void transmitterModeRemap_data();
    void transmitterModeRemap();
    void buttonAssignmentsLoad();
    void buttonAssignmentEdits();
    void linkedGroupKeys();

private:
    // Returned by the activeJoystick hook and not owned here. Null means no joystick is flying; a
    // case points it at its own joystick to make that one the active one.
    Joystick *_active = nullptr;
    // Values passed to the enable hook, in call order. A list rather than a flag, so that "never
    // called" differs from "called with false".
    QList<bool> _enabledWrites;
};

namespace {

// Appends the key as it is, without encoding, so a device name with special characters must be
// passed already encoded. A path works too: "Pad/transmitterMode" gives
// "JoystickSettingsV2/Pad/transmitterMode".
QString groupOf(const QString &key)
{
    return QStringLiteral("JoystickSettingsV2/%1").arg(key);
}

// One stored axis per entry: its function (mode 2 terms) and a calibration that tells axes apart.
void seedAxes(const QString &key, const QList<int> &functions)
{
    QSettings settings;
    settings.beginGroup(groupOf(key));
    settings.setValue(QStringLiteral("calibrated"), true);
    for (int axis = 0; axis < functions.size(); ++axis) {
        settings.beginGroup(QStringLiteral("JoystickAxisSettingsArray/%1").arg(axis));
        settings.setValue(QStringLiteral("function"), functions[axis]);
        // Values depend on the axis number: axis 3 gets min -29997, max 29997, center 3, deadband
        // 30 and reversed true.
        settings.setValue(QStringLiteral("min"), -30000 + axis);
        settings.setValue(QStringLiteral("max"), 30000 - axis);
        settings.setValue(QStringLiteral("center"), axis);
        settings.setValue(QStringLiteral("deadband"), 10 * axis);
        settings.setValue(QStringLiteral("reversed"), axis % 2 == 1);
        // Without this the next axis would be nested inside the group of the one before it.
        settings.endGroup();
    }
}

// Lists axes by function, the inverse of what seedAxes() takes: entry 0 is the axis for roll, then
// pitch, yaw, throttle and the remaining functions. A function without an axis gives -1. The
// expected lists have 12 entries because the loop stops before maxAxisFunction.
QList<int> mappedAxes(const Joystick &joystick)
{
    QList<int> axes;
    for (int function = rollFunction; function < maxAxisFunction; ++function) {
        axes.append(joystick._getJoystickAxisForAxisFunction(AxisFunction_t(function)));
    }
    return axes;
}

// A missing key gives an invalid QVariant, which toInt() turns into 0 and toBool() into false.
// Where absence itself matters, the cases use contains() or childGroups() instead.
QVariant stored(const QString &key)
{
    return QSettings().value(key);
}

} // namespace

void JoystickStorageTest::init()
{
    QSettings().clear();
    _active = nullptr;
    _enabledWrites.clear();
    Joystick::ManagerHooks hooks;
    // Reads _active at the time of the call, so a case can change the active joystick after the
    // hooks are in place.
    hooks.activeJoystick = [this]() { return _active; };
    hooks.setActiveJoystickEnabledForActiveVehicle = [this](bool enabled) { _enabledWrites.append(enabled); };
    Joystick::setManagerHooks(hooks);
}

void JoystickStorageTest::cleanup()
{
    // The installed hooks capture this object, so they are replaced by empty ones and cannot be
    // called once the case is over.
    Joystick::setManagerHooks({});
    QSettings().clear();
}

void JoystickStorageTest::calibrationRoundTrip_data()
{
    // "name" is what the device reports, "key" the group name expected in the settings. QSettings
    // splits keys at slashes, which is why the two can differ.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");

    QTest::newRow("plain name") << "Pad" << "Pad";
    QTest::newRow("slash and backslash stay in one group") << "USB/Stick\\2" << "USB%2FStick%5C2";
    // Encoding the percent sign keeps keys distinct: a device called "A%2FB" becomes "A%252FB" and
    // does not share a group with "A/B", which becomes "A%2FB".
    QTest::newRow("percent is encoded too") << "100% Pad" << "100%25 Pad";
}

void JoystickStorageTest::calibrationRoundTrip()
{
    QFETCH(QString, name);
    QFETCH(QString, key);

    // Minimum and maximum differ in size and the center is off zero, so a swapped or dropped field
    // shows in the comparison after reloading.
    AxisCalibration_t custom;
    custom.min = -20000;
    custom.max = 21000;
    custom.center = 300;
    custom.deadband = 900;
    custom.reversed = true;
    {
        // Lives in its own block so that it is gone before the second object of the same name is
        // built; what that one knows must then come from the settings.
        FakeJoystick joystick(name, 5, 4);
        // Axis 4 drives nothing and is not stored; axis 2 drives throttle.
        joystick._setJoystickAxisForAxisFunction(rollFunction, 3);
        joystick._setJoystickAxisForAxisFunction(pitchFunction, 1);
        joystick._setJoystickAxisForAxisFunction(yawFunction, 0);
        joystick._setJoystickAxisForAxisFunction(throttleFunction, 2);
        joystick._setAxisCalibration(2, custom);
        joystick.settings()->calibrated()->setRawValue(true);
        joystick._saveFromCalibrationDataIntoSettings();
    }

    const QString axes = groupOf(key) + QStringLiteral("/JoystickAxisSettingsArray/");
    QCOMPARE(stored(axes + "3/function").toInt(), int(rollFunction));
    QCOMPARE(stored(axes + "2/function").toInt(), int(throttleFunction));
    QCOMPARE(stored(axes + "2/deadband").toInt(), 900);
    QCOMPARE(stored(axes + "2/reversed").toBool(), true);
    QVERIFY(!QSettings().contains(axes + "4/function"));
    QVERIFY(QSettings().childGroups().contains(QStringLiteral("JoystickSettingsV2")));
    QSettings settings;
    settings.beginGroup(QStringLiteral("JoystickSettingsV2"));
    // Exactly one group may exist below the root. Had the slash in "USB/Stick\2" been stored as it
    // is, the child here would be "USB", with the rest nested under it.
    QCOMPARE(settings.childGroups(), QStringList{key});

    FakeJoystick reloaded(name, 5, 4);
    // Read as roll on axis 3, pitch on 1, yaw on 0 and throttle on 2, followed by eight functions
    // without an axis.
    QCOMPARE(mappedAxes(reloaded), (QList<int>{3, 1, 0, 2, -1, -1, -1, -1, -1, -1, -1, -1}));
    QCOMPARE(reloaded._getAxisCalibration(2), custom);
    // No function was stored for axis 4, so it comes back with the default calibration.
    QCOMPARE(reloaded._getAxisCalibration(4), AxisCalibration_t{});
    QVERIFY(reloaded.settings()->calibrated()->rawValue().toBool());
}

void JoystickStorageTest::incompleteCalibrationResets_data()
{
    // The position in "functions" is the axis, the value its function: 0 roll, 1 pitch, 2 yaw, 3
    // throttle, 4 pitch extension. The functions end at 11, so 12 and 13 in the rows are out of
    // range and map nothing. An empty "enable" turns no optional axis on; otherwise it names the
    // setting that makes one more function mandatory.
    QTest::addColumn<QList<int>>("functions");
    QTest::addColumn<QString>("enable");
    QTest::addColumn<QString>("warning");

    QTest::newRow("no throttle") << QList<int>{0, 1, 2} << QString() << "Throttle axis function not assigned";
    QTest::newRow("no roll, axis out of range ignored")
        << QList<int>{13, 1, 2, 3} << QString() << "Roll axis function not assigned";
    QTest::newRow("additional axis 1 enabled, none stored")
        << QList<int>{0, 1, 2, 3, 12} << "enableAdditionalAxis1"
        << "Internal Error: Missing additional axis 1 function mapping!";
    QTest::newRow("pitch extension enabled, none stored")
        << QList<int>{0, 1, 2, 3} << "enableManualControlPitchExtension"
        << "Internal Error: Missing pitch extension axis function mapping!";
    // The pitch extension's axis does not stand in for the roll extension's.
    QTest::newRow("roll extension enabled, only the pitch extension stored")
        << QList<int>{0, 1, 2, 3, 4} << "enableManualControlRollExtension"
        << "Internal Error: Missing roll extension axis function mapping!";
}

void JoystickStorageTest::incompleteCalibrationResets()
{
    QFETCH(QList<int>, functions);
    QFETCH(QString, enable);
    QFETCH(QString, warning);

    const QString resetMessage = QStringLiteral(
        "Missing control axis function(s), resetting all axis settings, marking joystick as uncalibrated and disabled");
    // Written before the joystick is built, because the constructor's load already checks the
    // optional functions that are enabled.
    if (!enable.isEmpty()) {
        QSettings().setValue(groupOf("Pad/") + enable, true);
    }
    seedAxes(QStringLiteral("Pad"), functions);

    std::unique_ptr<FakeJoystick> joystick;
    {
        // The recorder must exist before the constructor runs, as the messages are logged during
        // that load. The joystick is declared outside the block because the checks below still
        // need it.
        LogLineRecorder log(QStringLiteral("Joystick."));
        joystick = std::make_unique<FakeJoystick>(QStringLiteral("Pad"), 5, 4);
        QVERIFY2(log.contains(warning), qPrintable(log.lines().join('\n')));
        QVERIFY(log.contains(resetMessage));
    }
    // seedAxes() stored true, so false here can only come from the reset.
    QVERIFY(!joystick->settings()->calibrated()->rawValue().toBool());
    QSettings settings;
    settings.beginGroup(groupOf("Pad"));
    QVERIFY(!settings.childGroups().contains(QStringLiteral("JoystickAxisSettingsArray")));
    QCOMPARE(mappedAxes(*joystick), QList<int>(12, -1));
    // A device found with a stale calibration leaves the flying joystick alone...
    QVERIFY(_enabledWrites.isEmpty());

    // ...while the flying joystick itself, reloaded, switches flying off.
    _active = joystick.get();
    // The first reset removed the axes and cleared the flag, so both are put back to make the
    // second load meet the same incomplete map.
    seedAxes(QStringLiteral("Pad"), functions);
    joystick->settings()->calibrated()->setRawValue(true);
    joystick->_loadFromSettingsIntoCalibrationData();
    // The list was empty before this load, so the single false belongs to it.
    QCOMPARE(_enabledWrites, QList<bool>{false});
}

void JoystickStorageTest::transmitterModeRemap_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("expectedAxes"); // roll, pitch, yaw, throttle

    // Stored in mode 2 terms: axis 0 yaw, axis 1 throttle, axis 2 roll, axis 3 pitch.
    QTest::newRow("mode 2 as stored") << 2 << QList<int>{2, 3, 0, 1};
    // From the stored roll 2, pitch 3, yaw 0, throttle 1, exchanging pitch and throttle gives 2,
    // 1, 0, 3.
    QTest::newRow("mode 1 swaps throttle and pitch") << 1 << QList<int>{2, 1, 0, 3};
    // Both pairs change places: roll with yaw (2 and 0) and pitch with throttle (3 and 1), which
    // gives 0, 1, 2, 3.
    QTest::newRow("mode 3") << 3 << QList<int>{0, 1, 2, 3};
    QTest::newRow("mode 9 counts as 2") << 9 << QList<int>{2, 3, 0, 1};
}

void JoystickStorageTest::transmitterModeRemap()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, expectedAxes);

    seedAxes(QStringLiteral("Pad"), {yawFunction, throttleFunction, rollFunction, pitchFunction});
    QSettings().setValue(groupOf("Pad/transmitterMode"), mode);

    FakeJoystick joystick(QStringLiteral("Pad"), 4, 0);
    // The first four entries of mappedAxes() are roll, pitch, yaw and throttle, the order of the
    // expected column.
    QCOMPARE(mappedAxes(joystick).mid(0, 4), expectedAxes);

    // Saving writes the mode 2 map again and leaves the one in use as it was.
    QSettings().remove(groupOf("Pad/JoystickAxisSettingsArray"));
    // With the seeded array gone, the functions read below can come only from this save. In mode 1
    // throttle is in use on axis 3, yet axis 3 must be stored as pitch again.
    joystick._saveFromCalibrationDataIntoSettings();
    const QString axes = groupOf("Pad/JoystickAxisSettingsArray/");
    QList<int> storedFunctions;
    for (int axis = 0; axis < 4; ++axis) {
        storedFunctions.append(stored(axes + QString::number(axis) + "/function").toInt());
    }
    QCOMPARE(storedFunctions, (QList<int>{yawFunction, throttleFunction, rollFunction, pitchFunction}));
    // Guards against a save that converts the live map to mode 2 and forgets to convert it back.
    QCOMPARE(mappedAxes(joystick).mid(0, 4), expectedAxes);
}

void JoystickStorageTest::buttonAssignmentsLoad()
{
    const QString buttons = groupOf("Pad/JoystickButtonActionSettingsArray/");
    QSettings settings;
    settings.setValue(buttons + "0/actionName", QStringLiteral("No Action"));
    settings.setValue(buttons + "1/actionName", QString());
    settings.setValue(buttons + "2/actionName", QStringLiteral("Step Zoom In"));
    settings.setValue(buttons + "2/repeat", true);
    // Not a known action here, but the name must survive loading, so that an assignment made for
    // another firmware is not lost.
    settings.setValue(buttons + "3/actionName", QStringLiteral("Mode Of Another Firmware"));
    // Hat buttons follow the device's: 4 buttons + one hat gives indexes up to 7.
    settings.setValue(buttons + "7/actionName", QStringLiteral("Gimbal Right"));
    settings.setValue(buttons + "8/actionName", QStringLiteral("Arm"));
    settings.sync();

    // Two axes, four buttons and one hat. The hat counts as four buttons, so indexes run from 0 to
    // 7 and the stored index 8 is not loaded.
    FakeJoystick joystick(QStringLiteral("Pad"), 2, 4, 1);
    QCOMPARE(joystick.buttonActions(), (QStringList{"No Action", "No Action", "Step Zoom In",
                                                    "Mode Of Another Firmware", "No Action", "No Action",
                                                    "No Action", "Gimbal Right"}));
    QVERIFY(joystick.getButtonRepeat(2));
    QCOMPARE(joystick.assignableActionTitles().first(), QStringLiteral("No Action"));
    QCOMPARE(joystick.assignableActionTitles().last(), QStringLiteral("Mode Of Another Firmware"));
    // The unknown name was added to the end of the offered titles, and just once.
    QCOMPARE(joystick.assignableActionTitles().count(QStringLiteral("Mode Of Another Firmware")), 1);

    QSettings after;
    after.beginGroup(groupOf("Pad/JoystickButtonActionSettingsArray"));
    // "No Action" and empty names are dropped from the file; out-of-range ones are left in place.
    QCOMPARE(after.childGroups(), (QStringList{"2", "3", "7", "8"}));
}

void JoystickStorageTest::buttonAssignmentEdits()
{
    // 12 buttons and one hat make 16 entries, with valid indexes 0 to 15.
    FakeJoystick joystick(QStringLiteral("Pad"), 2, 12, 1);
    QCOMPARE(joystick.buttonActions(), QStringList(16, QStringLiteral("No Action")));
    const QString button3 = groupOf("Pad/JoystickButtonActionSettingsArray/3/");

    // Edits reach the settings at once; the checks up to the save at the end need no explicit
    // saving.
    joystick.setButtonAction(3, QStringLiteral("Step Zoom In"));
    QCOMPARE(stored(button3 + "actionName").toString(), QStringLiteral("Step Zoom In"));
    QCOMPARE(stored(button3 + "repeat").toBool(), false);
    joystick.setButtonRepeat(3, true);
    QCOMPARE(stored(button3 + "repeat").toBool(), true);

    // A name outside the list keeps the flag; an action that cannot repeat clears it.
    joystick.setButtonAction(3, QStringLiteral("Someone Else's Action"));
    QVERIFY(joystick.getButtonRepeat(3));
    joystick.setButtonAction(3, QStringLiteral("Arm"));
    QVERIFY(!joystick.getButtonRepeat(3));
    QCOMPARE(stored(button3 + "repeat").toBool(), false);

    // An empty name means "No Action", and a single edit stores that text instead of removing the
    // key.
    joystick.setButtonAction(3, QString());
    QCOMPARE(joystick.getButtonAction(3), QStringLiteral("No Action"));
    QCOMPARE(stored(button3 + "actionName").toString(), QStringLiteral("No Action"));

    // Created after the valid edits, so it counts signals from the rejected calls alone.
    QSignalSpy changed(&joystick, &Joystick::buttonActionsChanged);
    {
        LogLineRecorder log(QStringLiteral("Joystick."));
        // 16 is one past the last index and -1 lies below the first. Each call must log once and
        // change nothing.
        joystick.setButtonAction(16, QStringLiteral("Arm"));
        joystick.setButtonRepeat(-1, true);
        QCOMPARE(log.count(QStringLiteral("Invalid button index")), 2);
    }
    QCOMPARE(changed.count(), 0);

    // Saving with nothing assigned removes the array.
    joystick._saveFromCalibrationDataIntoSettings();
    QSettings settings;
    settings.beginGroup(groupOf("Pad"));
    QVERIFY(!settings.childGroups().contains(QStringLiteral("JoystickButtonActionSettingsArray")));
}

// The linked group is written under "Joystick/<name>" and a key is present only while it holds a value.
void JoystickStorageTest::linkedGroupKeys()
{
    FakeJoystick joystick(QStringLiteral("Pad"), 2, 4);
    // Id and role share one signal, so the counts add up: 2 after setting both, still 2 after
    // setting the same id again, 3 after clearing the id.
    QSignalSpy changed(&joystick, &Joystick::linkedGroupChanged);

    joystick.setLinkedGroupId(QStringLiteral("left-hand"));
    joystick.setLinkedGroupRole(QStringLiteral("pilot"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(stored(QStringLiteral("Joystick/Pad/LinkedGroupId")).toString(), QStringLiteral("left-hand"));
    QCOMPARE(stored(QStringLiteral("Joystick/Pad/LinkedGroupRole")).toString(), QStringLiteral("pilot"));

    joystick.setLinkedGroupId(QStringLiteral("left-hand"));
    QCOMPARE(changed.count(), 2);

    // Clearing the id removes its key and must leave the role's key alone.
    joystick.setLinkedGroupId(QString());
    QCOMPARE(changed.count(), 3);
    QVERIFY(!QSettings().contains(QStringLiteral("Joystick/Pad/LinkedGroupId")));
    QVERIFY(QSettings().contains(QStringLiteral("Joystick/Pad/LinkedGroupRole")));
}

OBK_REGISTER_TEST(JoystickStorageTest);
#include "JoystickStorageTest.moc"
