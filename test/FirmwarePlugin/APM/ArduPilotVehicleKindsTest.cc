/*
 * Creates the plug-ins for copter, plane, rover and sub without a connected vehicle and compares
 * their answers with fixed tables. The table-driven tests take a kind number from their data slot,
 * build the matching plug-in and check mode lists, mode names, mode codes or parameter names. The
 * remaining tests construct the plug-ins directly and pass a null vehicle where one is asked for.
 * Apart from the Qt resources some checks look up, the expected values are written out here, so a
 * change to a plug-in's table needs a matching change in this code.
 */
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "FactSystem/FactMetaData.h"
#include "FirmwarePlugin/APM/APMSubmarineFactGroup.h"
#include "FirmwarePlugin/APM/ArduCopterFirmwarePlugin.h"
#include "FirmwarePlugin/APM/ArduPlaneFirmwarePlugin.h"
#include "FirmwarePlugin/APM/ArduRoverFirmwarePlugin.h"
#include "FirmwarePlugin/APM/ArduSubFirmwarePlugin.h"
#include "Vehicle/ParameterManager.h"

#include <QtTest/QtTest>

#include <memory>

// What the four ArduPilot vehicle kinds add to the common ArduPilot plug-in:
// mode tables, the modes used for generic actions, and parameter renames.
class ArduPilotVehicleKindsTest : public QObject
{
    Q_OBJECT

private slots:
    // Each _data slot fills the table for the slot of the same name without the suffix; Qt Test
    // pairs them by name.
    void modeTables_data();
    void modeTables();
    void modeGetters_data();
    void modeGetters();
    void genericModeCodes_data();
    void genericModeCodes();
    void reportedModesKeepTheFallbackNames();
    void parameterRenames_data();
    void parameterRenames();
    void kindSpecificAnswers();
    void subCapabilitiesAndLabels();
};

namespace {

// Rows store the kind as int, because QFETCH needs exactly the type the column was declared with.
enum Kind { KindCopter, KindPlane, KindRover, KindSub };

std::unique_ptr<APMFirmwarePlugin> makePlugin(int kind)
{
    switch (kind) {
    case KindCopter:
        return std::make_unique<ArduCopterFirmwarePlugin>();
    case KindPlane:
        return std::make_unique<ArduPlaneFirmwarePlugin>();
    case KindRover:
        return std::make_unique<ArduRoverFirmwarePlugin>();
    // Every number without a case of its own becomes a sub. A new kind needs its own case, or its
    // rows would silently test the sub plug-in.
    default:
        return std::make_unique<ArduSubFirmwarePlugin>();
    }
}

QString modeNameOf(const FlightModeList &modes, uint32_t customMode)
{
    for (const FirmwareFlightMode &mode : modes) {
        if (mode.customMode == customMode) {
            return mode.modeName;
        }
    }
    // An empty name means that no row has this number; the check for unused numbers relies on
    // that.
    return QString();
}

} // namespace

void ArduPilotVehicleKindsTest::modeTables_data()
{
    // "rows" is the size of the whole table, "notSettable" the names that refuse selection in
    // table order, and "missing" holds numbers that must have no row.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("notSettable");
    QTest::addColumn<bool>("fixedWing");
    QTest::addColumn<QList<int>>("missing");
    // A few rows the firmware numbers must match.
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QStringList>("names");

    // The numbers 0 to 28 are 29 values; without 8, 10 and 12 they leave the 26 rows.
    QTest::newRow("copter") << int(KindCopter) << 26 << QStringList() << false << QList<int>{8, 10, 12}
                            << QList<int>{0, 5, 17, 21, 28} << QStringList{"Stabilize", "Loiter", "Brake", "Smart RTL", "Turtle"};
    // The numbers 0 to 26 without 9 leave 26 rows.
    QTest::newRow("plane") << int(KindPlane) << 26 << QStringList{"Initializing"} << true << QList<int>{9}
                           << QList<int>{5, 12, 15, 16, 26} << QStringList{"FBW A", "Loiter", "Guided", "Initializing", "Autoland"};
    // The numbers 0 to 16 without 13 and 14 leave 15 rows.
    QTest::newRow("rover") << int(KindRover) << 15 << QStringList{"Learning", "Initializing"} << false << QList<int>{13, 14}
                           << QList<int>{2, 4, 12, 15, 16} << QStringList{"Learning", "Hold", "Smart RTL", "Guided", "Initializing"};
    // The numbers reach 21 with only 11 rows, so 5, 6 and 8 are a sample of the gaps and not all
    // of them.
    QTest::newRow("sub") << int(KindSub) << 11 << QStringList{"Motor Detection"} << false << QList<int>{5, 6, 8}
                         << QList<int>{19, 2, 9, 20, 21} << QStringList{"Manual", "Depth Hold", "Surface", "Motor Detection", "Surftrak"};
}

void ArduPilotVehicleKindsTest::modeTables()
{
    QFETCH(int, kind);
    QFETCH(int, rows);
    QFETCH(QStringList, notSettable);
    QFETCH(bool, fixedWing);
    QFETCH(QList<int>, missing);
    QFETCH(QList<int>, numbers);
    QFETCH(QStringList, names);

    const std::unique_ptr<APMFirmwarePlugin> plugin = makePlugin(kind);
    const FlightModeList &modes = plugin->availableFlightModes();
    QCOMPARE(modes.size(), rows);
    QStringList refused;
    for (const FirmwareFlightMode &mode : modes) {
        // Standard mode 0 is MAVLink's value for a mode that matches none of the standard ones.
        QCOMPARE(mode.standardMode, uint8_t(0));
        QVERIFY(mode.advanced);
        QVERIFY(mode.multiRotor);
        // The only flag that depends on the kind: it is set on every plane row and on no other,
        // while multiRotor is set for all four kinds.
        QCOMPARE(mode.fixedWing, fixedWing);
        if (!mode.canBeSet) {
            refused.append(mode.modeName);
        }
    }
    // Names were collected in table order, so for the rover "Learning" must come before
    // "Initializing".
    QCOMPARE(refused, notSettable);
    for (int number : missing) {
        QVERIFY2(modeNameOf(modes, number).isEmpty(), qPrintable(QString::number(number)));
    }
    // The two lists are read in parallel; a row needs at least as many names as numbers, or the
    // index runs past the end.
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        QCOMPARE(modeNameOf(modes, numbers[i]), names[i]);
    }
    if (kind == KindSub) {
        // Manual has number 19 yet stands first, so the sub's table is not sorted by number and
        // must not be.
        QCOMPARE(modes.first().modeName, QStringLiteral("Manual"));
    }
}

void ArduPilotVehicleKindsTest::modeGetters_data()
{
    // The expected names are matched by position with the getter calls in modeGetters(); an empty
    // string means the kind has no mode for that action.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("expected");

    // pause, land, takeoff, stabilized, take control, follow, motor detection
    QTest::newRow("copter") << int(KindCopter) << QStringList{"Brake", "Land", "Guided", "Stabilize", "Loiter", "Follow", ""};
    // A plane takes off in a mode of its own, while the copter row uses Guided, and it pauses in
    // Loiter where a copter uses Brake.
    QTest::newRow("plane") << int(KindPlane) << QStringList{"Loiter", "", "Takeoff", "Stabilize", "", "", ""};
    QTest::newRow("rover") << int(KindRover) << QStringList{"Hold", "", "", "Manual", "", "Follow", ""};
    QTest::newRow("sub") << int(KindSub) << QStringList{"", "", "", "Stabilize", "", "", "Motor Detection"};
}

void ArduPilotVehicleKindsTest::modeGetters()
{
    QFETCH(int, kind);
    QFETCH(QStringList, expected);

    const std::unique_ptr<APMFirmwarePlugin> plugin = makePlugin(kind);
    // Keep this order in step with the rows above. A new getter needs an entry here and in all
    // four rows.
    const QStringList actual = {plugin->pauseFlightMode(),      plugin->landFlightMode(),
                                plugin->takeoffFlightMode(),    plugin->stabilizedFlightMode(),
                                plugin->takeControlFlightMode(), plugin->followFlightMode(),
                                plugin->motorDetectionFlightMode()};
    QCOMPARE(actual, expected);
}

void ArduPilotVehicleKindsTest::genericModeCodes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<uint32_t>>("expected");

    // The value 0xFFFFFFFF stands for "no such mode". It cannot be 0, which is a real mode number,
    // such as the copter's Stabilize.
    constexpr uint32_t none = static_cast<uint32_t>(-1);
    // mission 3, guided 4, return 6, smart return 21, and an unknown code 5
    QTest::newRow("copter") << int(KindCopter) << QList<uint32_t>{3, 4, 6, 21, none};
    // Smart return falls back to 11, the same mode as the ordinary return.
    QTest::newRow("plane has no smart return") << int(KindPlane) << QList<uint32_t>{10, 15, 11, 11, none};
    // Here smart return has its own number: 12 is "Smart RTL" in the rover's mode table.
    QTest::newRow("rover") << int(KindRover) << QList<uint32_t>{10, 15, 11, 12, none};
    // Both return codes give no mode, so there is no fallback to some other mode as on the plane.
    QTest::newRow("sub has no return") << int(KindSub) << QList<uint32_t>{3, 4, none, none, none};
}

void ArduPilotVehicleKindsTest::genericModeCodes()
{
    QFETCH(int, kind);
    QFETCH(QList<uint32_t>, expected);

    const std::unique_ptr<APMFirmwarePlugin> plugin = makePlugin(kind);
    QList<uint32_t> actual;
    // The order matches the rows above. The last code, 5, is handled by none of the kinds and
    // checks the default result.
    for (uint32_t code : {3u, 4u, 6u, 21u, 5u}) {
        actual.append(plugin->_customModeForCommonMode(code));
    }
    QCOMPARE(actual, expected);
}

void ArduPilotVehicleKindsTest::reportedModesKeepTheFallbackNames()
{
    ArduCopterFirmwarePlugin copter;
    // A vehicle that reports only two modes, neither the pause nor the landing mode.
    FlightModeList reported;
    // Loiter is included because the take control getter uses it, so one of the three getters
    // below names a mode that was reported.
    for (const auto &[number, name] : {std::pair{0u, "Stabilize"}, std::pair{5u, "Loiter"}}) {
        FirmwareFlightMode mode;
        mode.customMode = number;
        mode.modeName = QString::fromLatin1(name);
        mode.canBeSet = true;
        reported.append(mode);
    }
    copter.updateAvailableFlightModes(reported);
    // The reported list replaces the built-in one: 26 rows shrink to 2 rather than being merged.
    QCOMPARE(copter.availableFlightModes().size(), 2);
    // Brake is no longer in the list, but the getter still returns its name. Callers therefore
    // cannot assume that a getter's name is among the available modes.
    QCOMPARE(copter.pauseFlightMode(), QStringLiteral("Brake"));
    QCOMPARE(copter.landFlightMode(), QStringLiteral("Land"));
    QCOMPARE(copter.takeControlFlightMode(), QStringLiteral("Loiter"));
}

void ArduPilotVehicleKindsTest::parameterRenames_data()
{
    // "name" is the current parameter name the application asks for, "version" the firmware it
    // talks to, and "expected" the name that firmware knows.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("expected");

    // Together with the 4.7.0 row this pins the boundary: up to 4.6 the older name is used, from
    // 4.7 on the name stays.
    QTest::newRow("copter 4.6.2") << int(KindCopter) << "PSC_NE_VEL_P" << "4.6.2" << "PSC_VELXY_P";
    QTest::newRow("copter 4.0") << int(KindCopter) << "RTL_ALT_M" << "4.0.0" << "RTL_ALT";
    QTest::newRow("copter 4.7.0") << int(KindCopter) << "PSC_NE_VEL_P" << "4.7.0" << "PSC_NE_VEL_P";
    // A newer major version has no renames for this name, so it passes unchanged.
    QTest::newRow("copter 5.0.0") << int(KindCopter) << "PSC_NE_VEL_P" << "5.0.0" << "PSC_NE_VEL_P";
    // The same name and version become ARMING_CHECK on plane and rover, so this rename must stay
    // out of the copter's map.
    QTest::newRow("copter keeps arming") << int(KindCopter) << "ARMING_SKIPCHK" << "4.6.0" << "ARMING_SKIPCHK";
    // The prefix is removed and the rest is left alone, which lets a caller ask for a name exactly
    // as written.
    QTest::newRow("copter noremap") << int(KindCopter) << "noremap.RTL_ALT_M" << "4.6.0" << "RTL_ALT_M";
    QTest::newRow("plane 4.4.3") << int(KindPlane) << "AIRSPEED_MIN" << "4.4.3" << "ARSPD_FBW_MIN";
    // This rename ends at 4.5, so 4.4.3 still gets ARSPD_FBW_MIN and 4.5.0 does not.
    QTest::newRow("plane 4.5.0") << int(KindPlane) << "AIRSPEED_MIN" << "4.5.0" << "AIRSPEED_MIN";
    // On the same 4.5.0 firmware this name is still translated, because its rename belongs to 4.7.
    // Each rename follows its own minor version.
    QTest::newRow("plane 4.5.0 quadplane") << int(KindPlane) << "Q_WP_SPD" << "4.5.0" << "Q_WP_SPEED";
    QTest::newRow("plane 4.7.0 quadplane") << int(KindPlane) << "Q_WP_SPD" << "4.7.0" << "Q_WP_SPD";
    QTest::newRow("plane arming") << int(KindPlane) << "ARMING_SKIPCHK" << "4.6.0" << "ARMING_CHECK";
    QTest::newRow("rover 4.6.0") << int(KindRover) << "ARMING_SKIPCHK" << "4.6.0" << "ARMING_CHECK";
    QTest::newRow("rover 4.7.0") << int(KindRover) << "ARMING_SKIPCHK" << "4.7.0" << "ARMING_SKIPCHK";
    QTest::newRow("rover has no copter names") << int(KindRover) << "WP_SPD" << "4.6.0" << "WP_SPD";
    QTest::newRow("sub 4.5") << int(KindSub) << "WP_SPD" << "4.5.0" << "WPNAV_SPEED";
    // The sub shares the WP_SPD rename with its own map but not the copter's RTL_ALT_M, which
    // passes unchanged.
    QTest::newRow("sub has no copter-only names") << int(KindSub) << "RTL_ALT_M" << "4.5.0" << "RTL_ALT_M";
    // Major version 3 lies outside the renames, so even a name that is translated for 4.5 stays as
    // it is.
    QTest::newRow("sub 3.6") << int(KindSub) << "WP_SPD" << "3.6.0" << "WP_SPD";
}

void ArduPilotVehicleKindsTest::parameterRenames()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, version);
    QFETCH(QString, expected);

    const std::unique_ptr<APMFirmwarePlugin> plugin = makePlugin(kind);
    // Only major and minor take part: "4.6.2" gives 4 and 6, and the patch number is ignored. A
    // version in the table needs at least two parts, since the second is indexed without a check.
    const QStringList parts = version.split(QLatin1Char('.'));
    const int major = parts[0].toInt();
    QCOMPARE(ParameterManager::remapParamName(name, major, parts[1].toInt(), plugin->paramNameRemapMajorVersionMap(),
                                              plugin->paramNameRemapHighestMinorVersion(major)),
             expected);
}

void ArduPilotVehicleKindsTest::kindSpecificAnswers()
{
    ArduCopterFirmwarePlugin copter;
    ArduPlaneFirmwarePlugin plane;
    ArduRoverFirmwarePlugin rover;
    ArduSubFirmwarePlugin sub;

    QCOMPARE(copter.offlineEditingParamFile(nullptr), QStringLiteral(":/FirmwarePlugin/APM/Copter.OfflineEditing.params"));
    QCOMPARE(plane.offlineEditingParamFile(nullptr), QStringLiteral(":/FirmwarePlugin/APM/Plane.OfflineEditing.params"));
    QCOMPARE(rover.offlineEditingParamFile(nullptr), QStringLiteral(":/FirmwarePlugin/APM/Rover.OfflineEditing.params"));
    QCOMPARE(sub.offlineEditingParamFile(nullptr), QStringLiteral(":/FirmwarePlugin/APM/Sub.OfflineEditing.params"));
    // The casts give the list one common element type; pointers to four different classes could
    // not form an initializer list.
    for (const FirmwarePlugin *plugin : {static_cast<FirmwarePlugin *>(&copter), static_cast<FirmwarePlugin *>(&plane),
                                         static_cast<FirmwarePlugin *>(&rover), static_cast<FirmwarePlugin *>(&sub)}) {
        // The path starts with ":/", so this asks the Qt resource system and fails if a file was
        // not built into the test program.
        QVERIFY(QFile::exists(plugin->offlineEditingParamFile(nullptr)));
    }

    QCOMPARE(copter.autoDisarmParameter(nullptr), QStringLiteral("DISARM_DELAY"));
    QCOMPARE(plane.autoDisarmParameter(nullptr), QStringLiteral("LAND_DISARMDELAY"));
    // Empty means that the kind has no such parameter, so callers have to handle an empty name.
    QVERIFY(rover.autoDisarmParameter(nullptr).isEmpty());
    QVERIFY(sub.autoDisarmParameter(nullptr).isEmpty());

    QVERIFY(copter.supportsSmartRTL());
    QVERIFY(!plane.supportsSmartRTL());
    QVERIFY(rover.supportsSmartRTL());
    QVERIFY(!sub.supportsSmartRTL());
    QVERIFY(!copter.supportsNegativeThrust(nullptr));
    QVERIFY(rover.supportsNegativeThrust(nullptr));

    // A rover cannot change altitude: it is told so and nothing is sent.
    AppMessageRecorder recorder;
    // The recorder must already exist, since it can only collect messages shown during its
    // lifetime. The null vehicle means that the refusal has to come before any use of the vehicle.
    rover.guidedModeChangeAltitude(nullptr, 10.0, true);
    QCOMPARE(recorder.texts(), QStringList{QStringLiteral("Change altitude not supported.")});
}

void ArduPilotVehicleKindsTest::subCapabilitiesAndLabels()
{
    ArduSubFirmwarePlugin sub;
    // The cast allows combinations of bits that are not named enum values, so one call can ask for
    // several capabilities.
    const auto capable = [&sub](int bits) {
        return sub.isCapable(nullptr, static_cast<FirmwarePlugin::FirmwareCapabilities>(bits));
    };
    QVERIFY(capable(0x07));
    QVERIFY(capable(0x02));
    QVERIFY(!capable(0x08));
    QVERIFY(!capable(0x10));
    // All requested bits must be supported: 0x43 holds the supported 0x01 and 0x02, but 0x40 makes
    // the whole answer false.
    QVERIFY(!capable(0x03 | 0x40));

    QVERIFY(!sub.supportsRadio());
    QVERIFY(sub.supportsJSButton());
    QVERIFY(!sub.supportsMotorInterference());
    QVERIFY(sub.supportsNegativeThrust(nullptr));
    QCOMPARE(sub.vehicleImageOpaque(nullptr), QStringLiteral("/qmlimages/subVehicleArrowOpaque.png"));
    QCOMPARE(sub.vehicleImageOutline(nullptr), sub.vehicleImageOpaque(nullptr));
    // The plug-in returns the path without a scheme; the leading colon makes it a resource path
    // that QFile can open.
    QVERIFY(QFile::exists(QStringLiteral(":") + sub.vehicleImageOpaque(nullptr)));

    // Three outcomes are covered: a new label, a label emptied to "", and groundSpeed as the
    // control that must stay unchanged.
    const QList<std::pair<QString, QString>> labels = {
        {"altitudeRelative", "Depth"}, {"flightTime", "Dive Time"}, {"hobbs", ""},
        {"altitudeAMSL", ""},          {"airSpeed", ""},            {"groundSpeed", "Ground Speed"},
    };
    for (const auto &[name, label] : labels) {
        FactMetaData metaData(FactMetaData::valueTypeDouble, name);
        // Every fact starts with the same text, so a skipped change is visible: "hobbs" would keep
        // "Ground Speed" instead of becoming empty.
        metaData.setShortDescription(QStringLiteral("Ground Speed"));
        sub.adjustFactMetaData(MAV_TYPE_SUBMARINE, &metaData);
        QCOMPARE(metaData.shortDescription(), label);
    }
}

OBK_REGISTER_TEST(ArduPilotVehicleKindsTest);
#include "ArduPilotVehicleKindsTest.moc"
