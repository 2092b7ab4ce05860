/*
 * Asks the shared MissionCommandTree instance about vehicles of chosen autopilot and type, and
 * compares the labels, flags, categories and command ids it returns with expected ones. The tree
 * is a singleton that keeps its merged entries, so they carry over from one test method to the
 * next and the methods must not rely on a fresh tree. Most vehicles are built on the spot from two
 * enum values; the last test takes one from a fixture with a link instead. Two tests look beyond
 * single vehicles: one holds the base ids against the MAVLink XML, the other holds the commands of
 * the firmware plug-ins against the base ids.
 */
#include "common/OBKTestMain.h"
#include "Vehicle/PeerVehicleFixture.h"

#include "FirmwarePlugin/FirmwarePlugin.h"
#include "FirmwarePlugin/FirmwarePluginManager.h"
#include "MissionManager/MissionCmdParamInfo.h"
#include "MissionManager/MissionCommandTree.h"
#include "MissionManager/MissionCommandUIInfo.h"
#include "FactSystem/Fact.h"
#include "Settings/PlanViewSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QXmlStreamReader>
#include <QtTest/QTest>

#include <memory>

namespace {

// MAV_CMD value -> name of a MAVLink definition file and the files it includes.
void readCommandNames(const QString &path, QMap<int, QString> &names, QStringList &seen)
{
    // The canonical path is empty for a file that does not exist, and it is the same for every
    // spelling of one file. Two includes that reach a file by different relative paths therefore
    // count as one.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty() || seen.contains(canonical)) {
        return;
    }
    // Recorded before parsing, not after: a file that includes itself, directly or through
    // another, then finds its own path in `seen` and returns instead of recursing without end.
    seen.append(canonical);
    QFile file(canonical);
    // A file that cannot be opened adds no names and raises no error here. The caller notices it
    // by the size of the map.
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    QXmlStreamReader xml(&file);
    // Other enums hold `entry` elements too, with values that overlap those of the commands. This
    // flag keeps them out of the map.
    bool inCommands = false;
    // atEnd() also turns true on a parse error, so a malformed file ends the loop and leaves the
    // names read up to that point.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("include")) {
            // An include is relative to the file that names it, not to the working directory.
            // readElementText() also moves the reader on to the closing tag, so the loop carries
            // on behind the include.
            readCommandNames(QFileInfo(canonical).dir().filePath(xml.readElementText().trimmed()), names, seen);
        } else if (xml.isStartElement() && xml.name() == QLatin1String("enum")) {
            // Set afresh at each enum, so a MAV_CMD enum in an included file and one in the
            // including file both feed the same map.
            inCommands = xml.attributes().value(QLatin1String("name")) == QLatin1String("MAV_CMD");
        } else if (xml.isEndElement() && xml.name() == QLatin1String("enum")) {
            inCommands = false;
        } else if (inCommands && xml.isStartElement() && xml.name() == QLatin1String("entry")) {
            // insert() overwrites, so a value met twice keeps the name that was read last.
            names.insert(xml.attributes().value(QLatin1String("value")).toInt(),
                         xml.attributes().value(QLatin1String("name")).toString());
        }
    }
}

// Unpacks the variants in the order given. Tests that compare the result with a list therefore
// check the order of the commands as well as their set.
QList<int> commandsOf(const QVariantList &infos)
{
    QList<int> commands;
    for (const QVariant &info : infos) {
        commands.append(info.value<MissionCommandUIInfo *>()->command());
    }
    return commands;
}

} // namespace

// The command tree over the real firmware plug-ins and their compiled-in files: names, the merge
// of base, vehicle-class and firmware files per vehicle, the categories and commands the command
// picker offers, and the base file checked against the MAVLink definitions.
class MissionCommandTreeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void names();
    void merge_data();
    void merge();
    void coordinateFlags();
    void vtolModeKeepsVtolCategories();
    void genericVehicleCommands();
    void mergedOnce();
    void baseFileMatchesDefinitions();
    void everySupportedCommandHasEntry();
    void commandDialogForConnectedVehicle();

private:
    MissionCommandTree *tree() const { return MissionCommandTree::instance(); }
};

void MissionCommandTreeTest::initTestCase()
{
    // Qt Test calls initTestCase() ahead of the other slots. The settings have to be set up by
    // then, because everySupportedCommandHasEntry() reads and writes one of them.
    SettingsManager::instance()->init();
}

void MissionCommandTreeTest::names()
{
    QCOMPARE(tree()->friendlyName(MAV_CMD_NAV_WAYPOINT), QStringLiteral("Waypoint"));
    QCOMPARE(tree()->rawName(MAV_CMD_NAV_WAYPOINT), QStringLiteral("MAV_CMD_NAV_WAYPOINT"));
    // 1234 has no entry. Both name lookups then build a text from the number instead of returning
    // an empty string, so a caller always has something to display.
    QCOMPARE(tree()->friendlyName(1234), QStringLiteral("MAV_CMD(1234)"));
    QCOMPARE(tree()->rawName(1234), QStringLiteral("MAV_CMD(1234)"));
    QCOMPARE(tree()->friendlyName(95), QStringLiteral("Home Position"));
    QVERIFY(tree()->isLandCommand(MAV_CMD_NAV_LAND));
    QVERIFY(tree()->isLandCommand(MAV_CMD_NAV_VTOL_LAND));
    QVERIFY(!tree()->isLandCommand(MAV_CMD_NAV_WAYPOINT));
    // An id without an entry simply counts as no land command.
    QVERIFY(!tree()->isLandCommand(1234));

    // The base file holds 90 entries, MAV_CMD_DO_SET_MODE twice.
    const QList<int> ids = tree()->baseCommandIds();
    QCOMPARE(ids.size(), 89);
    // genericVehicleCommands() compares a whole category with this list, so the ascending order
    // matters beyond this test.
    QVERIFY(std::is_sorted(ids.cbegin(), ids.cend()));
    QVERIFY(ids.contains(95) && ids.contains(MAV_CMD_DO_SET_MODE));
}

// `label` and `shown` together tell three outcomes apart. "Hold" with true is a parameter on
// display, "Hold" with false is one that is described but hidden, and an empty label with false is
// one with no description at all.
void MissionCommandTreeTest::merge_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("mavType");
    QTest::addColumn<int>("vtolMode");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("param");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("shown");

    const int generic = MAV_AUTOPILOT_GENERIC;
    const int px4 = MAV_AUTOPILOT_PX4;
    const int apm = MAV_AUTOPILOT_ARDUPILOTMEGA;
    // The generic class passed as VTOL mode means that no mode is chosen.
    const int none = OBKMAVLink::VehicleClassGeneric;
    const int waypoint = MAV_CMD_NAV_WAYPOINT;
    const int takeoff = MAV_CMD_NAV_TAKEOFF;

    QTest::newRow("generic copter: waypoint hold") << generic << int(MAV_TYPE_QUADROTOR) << none << waypoint << 1
                                                   << "Hold" << true;
    // Same autopilot and command as the row above, so the vehicle type alone hides the parameter.
    // Its label is still expected, since hiding does not drop the description.
    QTest::newRow("generic plane: waypoint hold hidden") << generic << int(MAV_TYPE_FIXED_WING) << none << waypoint
                                                         << 1 << "Hold" << false;
    // Three files meet here: the ArduPilot common file hides 2, its multirotor file 3 and 4.
    QTest::newRow("ArduPilot copter: waypoint hold") << apm << int(MAV_TYPE_QUADROTOR) << none << waypoint << 1
                                                     << "Hold" << true;
    QTest::newRow("ArduPilot copter: acceptance hidden") << apm << int(MAV_TYPE_QUADROTOR) << none << waypoint << 2
                                                         << "Acceptance" << false;
    QTest::newRow("ArduPilot copter: pass radius hidden") << apm << int(MAV_TYPE_QUADROTOR) << none << waypoint << 3
                                                          << "Pass Radius" << false;
    QTest::newRow("ArduPilot copter: yaw hidden") << apm << int(MAV_TYPE_QUADROTOR) << none << waypoint << 4 << "Yaw"
                                                  << false;
    // The counterpart of the copter row above: same firmware, same parameter 4, but the rover
    // keeps the yaw on display.
    QTest::newRow("ArduPilot rover: waypoint yaw") << apm << int(MAV_TYPE_GROUND_ROVER) << none << waypoint << 4
                                                   << "Yaw" << true;
    QTest::newRow("PX4 copter: video status frequency hidden") << px4 << int(MAV_TYPE_QUADROTOR) << none
                                                               << int(MAV_CMD_VIDEO_START_CAPTURE) << 2
                                                               << "Status Frequency" << false;
    QTest::newRow("generic: video status frequency") << generic << int(MAV_TYPE_GENERIC) << none
                                                     << int(MAV_CMD_VIDEO_START_CAPTURE) << 2 << "Status Frequency"
                                                     << true;
    // Three rows ask one VTOL type about takeoff and differ in the mode: as fixed wing parameter 1
    // is "Pitch", without a mode it has no description, and as multirotor parameter 4 is "Yaw".
    QTest::newRow("PX4 VTOL as fixed wing: takeoff pitch") << px4 << int(MAV_TYPE_VTOL_TILTROTOR)
                                                           << int(OBKMAVLink::VehicleClassFixedWing) << takeoff << 1
                                                           << "Pitch" << true;
    QTest::newRow("PX4 VTOL: no takeoff pitch") << px4 << int(MAV_TYPE_VTOL_TILTROTOR) << none << takeoff << 1
                                                << QString() << false;
    QTest::newRow("PX4 VTOL as multirotor: takeoff yaw") << px4 << int(MAV_TYPE_VTOL_TILTROTOR)
                                                         << int(OBKMAVLink::VehicleClassMultiRotor) << takeoff << 4
                                                         << "Yaw" << true;
    // A VTOL mode means nothing to a vehicle that is no VTOL.
    QTest::newRow("copter asked as fixed wing: no pitch") << generic << int(MAV_TYPE_QUADROTOR)
                                                          << int(OBKMAVLink::VehicleClassFixedWing) << takeoff << 1
                                                          << QString() << false;
    // Removed means hidden here as well: paramInfo() still returns the "Yaw" description and only
    // the flag is false.
    QTest::newRow("ArduPilot copter: takeoff yaw removed") << apm << int(MAV_TYPE_QUADROTOR) << none << takeoff << 4
                                                           << "Yaw" << false;
    QTest::newRow("ArduPilot: relay setting") << apm << int(MAV_TYPE_GROUND_ROVER) << none
                                              << int(MAV_CMD_DO_SET_RELAY) << 2 << "Setting" << true;
    QTest::newRow("ArduPilot: mount pitch") << apm << int(MAV_TYPE_QUADROTOR) << none
                                            << int(MAV_CMD_DO_MOUNT_CONTROL) << 1 << "Pitch" << true;
    QTest::newRow("ArduPilot: mount mode hidden") << apm << int(MAV_TYPE_QUADROTOR) << none
                                                  << int(MAV_CMD_DO_MOUNT_CONTROL) << 7 << "Mode" << false;
}

void MissionCommandTreeTest::merge()
{
    QFETCH(int, autopilot);
    QFETCH(int, mavType);
    QFETCH(int, vtolMode);
    QFETCH(int, command);
    QFETCH(int, param);
    QFETCH(QString, label);
    QFETCH(bool, shown);

    Vehicle vehicle{static_cast<MAV_AUTOPILOT>(autopilot), static_cast<MAV_TYPE>(mavType)};
    const MissionCommandUIInfo *info = tree()->getUIInfo(&vehicle, vtolMode, command);
    QVERIFY(info);
    QCOMPARE(info->command(), command);
    // Starts as the opposite of the expected value. If paramInfo() did not write its out argument,
    // a row expecting true would still hold false here and fail.
    bool isShown = !shown;
    const MissionCmdParamInfo *paramInfo = info->paramInfo(param, isShown);
    QCOMPARE(isShown, shown);
    // paramInfo() returns null for a parameter without a description. That is mapped to an empty
    // string, which is what such rows hold in `label`.
    QCOMPARE(paramInfo ? paramInfo->label() : QString(), label);
}

void MissionCommandTreeTest::coordinateFlags()
{
    Vehicle px4(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    Vehicle generic(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    Vehicle apm(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_FIXED_WING);
    const int none = OBKMAVLink::VehicleClassGeneric;

    // Both vehicles are quadrotors, so the firmware alone makes the difference: the landing start
    // has a coordinate for the generic autopilot and none for PX4.
    QVERIFY(tree()->getUIInfo(&generic, none, MAV_CMD_DO_LAND_START)->specifiesCoordinate());
    QVERIFY(!tree()->getUIInfo(&px4, none, MAV_CMD_DO_LAND_START)->specifiesCoordinate());
    QVERIFY(!tree()->getUIInfo(&px4, none, MAV_CMD_DO_LAND_START)->isStandaloneCoordinate());

    const MissionCommandUIInfo *apmTakeoff = tree()->getUIInfo(&apm, none, MAV_CMD_NAV_TAKEOFF);
    // One override has to move both flags: the coordinate goes off and altitude-only comes on. If
    // just the first took effect, the takeoff would ask for neither a position nor a height.
    QVERIFY(!apmTakeoff->specifiesCoordinate());
    QVERIFY(apmTakeoff->specifiesAltitudeOnly());
    QCOMPARE(apmTakeoff->description(), QStringLiteral("Take off from the ground and ascend to specified altitude."));
    // Overrides never carry names: the base names survive.
    QCOMPARE(apmTakeoff->friendlyName(), QStringLiteral("Takeoff"));
    // A fixed wing vehicle still gets an entry for the VTOL landing, with its category intact.
    // Which categories a vehicle is offered is a separate question, answered by
    // categoriesForVehicle().
    QCOMPARE(tree()->getUIInfo(&apm, none, MAV_CMD_NAV_VTOL_LAND)->category(), QStringLiteral("VTOL"));

    QVERIFY(tree()->getUIInfo(&generic, none, MAV_CMD_NAV_LOITER_TIME)->isLoiterCommand());
    QVERIFY(tree()->getUIInfo(&generic, none, MAV_CMD_NAV_TAKEOFF)->isTakeoffCommand());
    // Unlike the name lookups, getUIInfo() has no fallback: an id without an entry gives null, and
    // callers have to check for it.
    QVERIFY(!tree()->getUIInfo(&generic, none, 1234));

    bool shown = false;
    const MissionCmdParamInfo *latitude = tree()->getUIInfo(&generic, none, 95)->paramInfo(5, shown);
    QVERIFY(latitude && shown);
    // Seven decimals of a degree are about a centimetre on the ground: 0.0000001 x 111 km is
    // roughly 1.1 cm. Fewer would visibly move a position that is edited as text.
    QCOMPARE(latitude->decimalPlaces(), 7);
    const MissionCmdParamInfo *yaw = tree()->getUIInfo(&generic, none, MAV_CMD_NAV_WAYPOINT)->paramInfo(4, shown);
    QVERIFY(yaw->nanUnchanged() && yaw->advanced());
    QCOMPARE(yaw->userMin(), -180.0);
    QCOMPARE(yaw->userMax(), 180.0);
}

void MissionCommandTreeTest::vtolModeKeepsVtolCategories()
{
    Vehicle vtol(MAV_AUTOPILOT_PX4, MAV_TYPE_VTOL_TILTROTOR);
    const MissionCommandUIInfo *asPlane = tree()->getUIInfo(&vtol, OBKMAVLink::VehicleClassFixedWing, MAV_CMD_NAV_TAKEOFF);
    const MissionCommandUIInfo *asVtol = tree()->getUIInfo(&vtol, OBKMAVLink::VehicleClassGeneric, MAV_CMD_NAV_TAKEOFF);
    // Both pointers are held at once and have to differ: each mode has its own merged entry, and
    // asking for the second must not replace or free the first.
    QVERIFY(asPlane && asVtol && asPlane != asVtol);

    // Only a VTOL asks for the VTOL commands, and the categories follow the VTOL merge.
    const QStringList categories = tree()->categoriesForVehicle(&vtol);
    QVERIFY(categories.contains(QStringLiteral("VTOL")));
    QCOMPARE(categories.last(), QStringLiteral("All commands"));
    // Same autopilot as the VTOL, so the missing category can come only from the vehicle type.
    Vehicle plane(MAV_AUTOPILOT_PX4, MAV_TYPE_FIXED_WING);
    QVERIFY(!tree()->categoriesForVehicle(&plane).contains(QStringLiteral("VTOL")));
}

void MissionCommandTreeTest::genericVehicleCommands()
{
    Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    // A generic vehicle is offered one category only, although its commands do carry others:
    // asking for "Loiter" by name further down still finds four.
    QCOMPARE(tree()->categoriesForVehicle(&vehicle), QStringList{QStringLiteral("All commands")});

    const QList<int> all = commandsOf(tree()->getCommandsForCategory(&vehicle, QStringLiteral("All commands"), true));
    QCOMPARE(all, tree()->baseCommandIds());

    // Without fly-through commands a coordinate stays only when it stands on its own.
    const QList<int> standalone =
        commandsOf(tree()->getCommandsForCategory(&vehicle, QStringLiteral("All commands"), false));
    // Three cases: the waypoint is flown through and drops out, the region of interest has a
    // coordinate that stands alone and stays, and the delay has no coordinate, so the filter does
    // not touch it.
    QVERIFY(!standalone.contains(MAV_CMD_NAV_WAYPOINT));
    QVERIFY(standalone.contains(MAV_CMD_DO_SET_ROI_LOCATION));
    QVERIFY(standalone.contains(MAV_CMD_CONDITION_DELAY));

    const QList<int> loiter = commandsOf(tree()->getCommandsForCategory(&vehicle, QStringLiteral("Loiter"), true));
    // The order is that of the command ids: 17, 18, 19, 31.
    QCOMPARE(loiter, (QList<int>{MAV_CMD_NAV_LOITER_UNLIM, MAV_CMD_NAV_LOITER_TURNS, MAV_CMD_NAV_LOITER_TIME,
                                 MAV_CMD_NAV_LOITER_TO_ALT}));
    // An unknown category gives an empty list and does not fall back to all commands.
    QVERIFY(tree()->getCommandsForCategory(&vehicle, QStringLiteral("No such category"), true).isEmpty());
}

void MissionCommandTreeTest::mergedOnce()
{
    // A hexarotor and a quadrotor are different MAV_TYPE values but fall into one vehicle class,
    // which is what makes them share a merge.
    Vehicle first(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_HEXAROTOR);
    Vehicle second(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    const int none = OBKMAVLink::VehicleClassGeneric;
    MissionCommandUIInfo *waypoint = tree()->getUIInfo(&first, none, MAV_CMD_NAV_WAYPOINT);
    // Fetched before the second vehicle asks for anything, so the comparison below would reveal a
    // second merge that adds categories.
    const QStringList categories = tree()->categoriesForVehicle(&first);
    // One class pair, one merge: the second vehicle gets the same entries, unchanged.
    QCOMPARE(tree()->getUIInfo(&second, none, MAV_CMD_NAV_WAYPOINT), waypoint);
    QCOMPARE(tree()->categoriesForVehicle(&second), categories);
    // A merge that ran again over the same lists would append this category a second time and give
    // 2.
    QCOMPARE(categories.count(QStringLiteral("All commands")), 1);
    bool shown = false;
    // Expects the same as the copter rows of merge(): parameter 1 shown, parameter 2 described but
    // hidden.
    QVERIFY(waypoint->paramInfo(1, shown) && shown);
    QVERIFY(waypoint->paramInfo(2, shown) && !shown);
}

void MissionCommandTreeTest::baseFileMatchesDefinitions()
{
    QMap<int, QString> definitions;
    QStringList seen;
    // The directory macro must expand to a string literal, because it is joined to the file name
    // at compile time.
    readCommandNames(QStringLiteral(OBK_MAVLINK_DEFINITIONS_DIR "/common.xml"), definitions, seen);
    // Guards the loop below: a wrong path leaves the map empty, and the test should stop here
    // instead of blaming the first command for not being defined.
    QVERIFY(definitions.size() > 100);

    for (int command : tree()->baseCommandIds()) {
        // The planned home is an entry of the editor, not a MAVLink command.
        if (tree()->rawName(command) == QLatin1String("HomeRaw")) {
            // The exemption holds for this one id. Any other entry with that raw name fails, so it
            // cannot be used to slip a command past the check.
            QCOMPARE(command, 95);
            continue;
        }
        // Comes before the comparison because value() returns an empty string for a missing id.
        // The message then names the command instead of showing two unequal strings.
        QVERIFY2(definitions.contains(command), qPrintable(tree()->rawName(command)));
        QCOMPARE(tree()->rawName(command), definitions.value(command));
    }
}

void MissionCommandTreeTest::everySupportedCommandHasEntry()
{
    // The condition gate is offered only when the operator asks for it.
    Fact *gate = SettingsManager::instance()->planViewSettings()->useConditionGate();
    // The fact is shared by everything that uses the settings singleton, so its value is kept and
    // written back after the loops. Setting it has to come before the plug-ins are asked for their
    // commands.
    const QVariant gateBefore = gate->rawValue();
    gate->setRawValue(true);

    FirmwarePluginManager *manager = FirmwarePluginManager::instance();
    for (int firmwareClass : manager->supportedFirmwareClasses()) {
        for (OBKMAVLink::VehicleClass_t vehicleClass : OBKMAVLink::allVehicleClasses()) {
            FirmwarePlugin *plugin = manager->firmwarePluginForAutopilot(firmwareClass, vehicleClass);
            for (MAV_CMD command : plugin->supportedMissionCommands(vehicleClass)) {
                // Checks one direction only: each command a plug-in supports needs a base entry,
                // while a base entry may exist that no plug-in lists.
                QVERIFY2(tree()->baseCommandIds().contains(command),
                         qPrintable(QStringLiteral("firmware %1 class %2 command %3")
                                        .arg(firmwareClass)
                                        .arg(vehicleClass)
                                        .arg(command)));
            }
        }
    }
    gate->setRawValue(gateBefore);
}

void MissionCommandTreeTest::commandDialogForConnectedVehicle()
{
    // The command dialog opens from the Plan view's item editor, which is not built yet: its
    // two calls are made here as the dialog makes them, for a vehicle on a real link.
    PeerVehicleFixture fixture;
    QString error;
    QVERIFY2(fixture.start(QJsonObject(), &error, false, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR),
             qPrintable(error));
    Vehicle *vehicle = fixture.vehicle();
    QVERIFY(vehicle && !vehicle->isOfflineEditingVehicle());

    const QStringList categories = tree()->categoriesForVehicle(vehicle);
    QCOMPARE(categories.first(), QStringLiteral("Basic"));
    QCOMPARE(categories.last(), QStringLiteral("All commands"));
    QVERIFY(categories.contains(QStringLiteral("Camera")));
    QVERIFY(!categories.contains(QStringLiteral("VTOL")));

    // The multirotor class matches the quadrotor started above. The list is the reference against
    // which each command on offer is checked.
    const QList<MAV_CMD> supported =
        vehicle->firmwarePlugin()->supportedMissionCommands(OBKMAVLink::VehicleClassMultiRotor);
    int listed = 0;
    for (const QString &category : categories) {
        const QVariantList commands = tree()->getCommandsForCategory(vehicle, category, true);
        // A category without commands would be a dead choice in the picker, so it must not be
        // offered at all.
        QVERIFY2(!commands.isEmpty(), qPrintable(category));
        for (const QVariant &entry : commands) {
            // Read the way the dialog's delegates read them.
            const QObject *info = entry.value<QObject *>();
            QVERIFY(info);
            QVERIFY(supported.contains(MAV_CMD(info->property("command").toInt())));
            QVERIFY(!info->property("friendlyName").toString().isEmpty());
            // The last category is the collection of all commands. Its entries carry their own
            // category names, and counting them too would count each command twice.
            if (category != categories.last()) {
                QCOMPARE(info->property("category").toString(), category);
                ++listed;
            }
        }
    }
    // Each command belongs to one named category, so the parts add up to the whole: with 3 in one
    // category and 2 in another, the last list must hold 5.
    QCOMPARE(tree()->getCommandsForCategory(vehicle, categories.last(), true).size(), listed);

    const QList<int> basic = commandsOf(tree()->getCommandsForCategory(vehicle, QStringLiteral("Basic"), false));
    // The fly-through filter applies inside a named category too: the waypoint drops out, while
    // return to launch has no coordinate and stays.
    QVERIFY(!basic.contains(MAV_CMD_NAV_WAYPOINT));
    QVERIFY(basic.contains(MAV_CMD_NAV_RETURN_TO_LAUNCH));
}

OBK_REGISTER_TEST(MissionCommandTreeTest);
#include "MissionCommandTreeTest.moc"
