/*
 * Checks the PX4 plug-in object handed out by the plug-in manager against fixed tables of expected
 * answers. Many tests are data driven: a slot ending in _data fills rows, and the slot of the same
 * name runs once per row, building a Vehicle of the row's type where the query needs one. No test
 * here opens a link; parameter values come from the set that an offline vehicle holds from the
 * start. The tests share one plug-in through _plugin, which initTestCase must fetch first. A test
 * that changes a mode list or a setting therefore works on its own plug-in or puts the old value
 * back.
 */
#include "FirmwarePlugin/FirmwarePluginManager.h"
#include "FirmwarePlugin/PX4/PX4FirmwarePlugin.h"
#include "FirmwarePlugin/PX4/PX4FirmwarePluginInstanceData.h"
#include "AutoPilotPlugins/PX4AutoPilotPlugin.h"
#include "FactSystem/Fact.h"
#include "Settings/PlanViewSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include "common/OBKTestMain.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrl>
#include <QtTest/QTest>

#include <cmath>

// The PX4 plug-in's tables and queries: mode names and the custom-mode encoding, the modes each
// vehicle class is offered, capabilities, mission commands and their override files, resources,
// and what it reads from the parameters of an offline-editing PX4 vehicle.
class PX4FirmwarePluginTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots and skips them all if a check in it fails, so
    // they can use _plugin without testing it for null.
    void initTestCase();

    void flightModeName_data();
    void flightModeName();
    void setFlightMode_data();
    void setFlightMode();
    void flightModesPerClass_data();
    void flightModesPerClass();
    void reportedModeListReplacesTheTable();
    void capabilities_data();
    void capabilities();
    void missionCommands_data();
    void missionCommands();
    void missionCommandOverrideFiles_data();
    void missionCommandOverrideFiles();
    void toolbarIndicators_data();
    void toolbarIndicators();
    void offlineVehicleParameters();
    void hobbsMeter_data();
    void hobbsMeter();
    void perVehicleObjects();

private:
    // Borrowed from FirmwarePluginManager and not deleted here. One object serves all the tests,
    // so a change to its mode list would reach every test that runs later.
    PX4FirmwarePlugin *_plugin = nullptr;
};

namespace {

// The order counts, because the lists are compared element by element. Ten modes are common to
// both classes; multirotors add Position Slow and Precision Land, which makes 12.
const QStringList kMultiRotorModes = {"Manual",   "Stabilized",    "Acro", "Rattitude", "Altitude", "Offboard",
                                      "Position", "Position Slow", "Hold", "Mission",   "Return",   "Precision Land"};
// The same ten common modes plus Altitude Cruise, 11 in all.
const QStringList kFixedWingModes = {"Manual",   "Stabilized",      "Acro", "Rattitude", "Altitude", "Offboard",
                                     "Position", "Altitude Cruise", "Hold", "Mission",   "Return"};
// The union of the two lists above, 13 modes, expected for vehicle types that are neither plain
// multirotor nor plain fixed wing.
const QStringList kAllSettableModes = {"Manual",        "Stabilized",      "Acro", "Rattitude", "Altitude",
                                       "Offboard",      "Position",        "Position Slow",
                                       "Altitude Cruise", "Hold",          "Mission",   "Return", "Precision Land"};

} // namespace

void PX4FirmwarePluginTest::initTestCase()
{
    // Settings must be up before the tests run: missionCommands reads and writes a plan view
    // setting through this same manager.
    SettingsManager::instance()->init();
    // The plug-in every PX4 vehicle gets, as the program hands it out.
    _plugin = qobject_cast<PX4FirmwarePlugin *>(
        FirmwarePluginManager::instance()->firmwarePluginForAutopilot(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR));
    QVERIFY(_plugin);
    // Comparing pointers proves that a second vehicle type gets the same object, not merely an
    // equal one.
    QCOMPARE(FirmwarePluginManager::instance()->firmwarePluginForAutopilot(MAV_AUTOPILOT_PX4, MAV_TYPE_FIXED_WING),
             _plugin);
}

void PX4FirmwarePluginTest::flightModeName_data()
{
    QTest::addColumn<int>("baseMode");
    // The type here must match the type streamed into each row and the one named in QFETCH, or Qt
    // Test aborts the run. That is why the literals below carry a u suffix.
    QTest::addColumn<uint>("customMode");
    QTest::addColumn<QString>("name");

    // The main mode sits in bits 16 to 23 and the sub mode in bits 24 to 31, so 0x04040000 is main
    // 4, sub 4. The base mode 0x81 has bit 0 set, the flag that says the custom mode is valid.
    QTest::newRow("mission") << 0x81 << 0x04040000u << "Mission";
    QTest::newRow("position slow") << 0x01 << 0x02030000u << "Position Slow";
    // A mode can have a name without being offered to the operator: Termination is missing from
    // the settable lists above.
    QTest::newRow("termination, not settable") << 0x01 << 0x000A0000u << "Termination";
    // With no table entry the name is built from both numbers in decimal: 0x81 is 129, and
    // 0x07040000 is 7 * 16777216 + 4 * 65536 = 117702656.
    QTest::newRow("no name for main 4 sub 7") << 0x81 << 0x07040000u << "Unknown 129:117702656";
    // The custom mode is the one that means Mission above, but bit 0 of the base mode is clear, so
    // it must not be looked up.
    QTest::newRow("no custom-mode flag") << 0x80 << 0x04040000u << "Unknown";
}

void PX4FirmwarePluginTest::flightModeName()
{
    QFETCH(int, baseMode);
    QFETCH(uint, customMode);
    QFETCH(QString, name);

    QCOMPARE(_plugin->flightMode(uint8_t(baseMode), customMode), name);
}

void PX4FirmwarePluginTest::setFlightMode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::addColumn<uint>("customMode");

    QTest::newRow("any letter case") << "position slow" << true << 0x02030000u;
    // Land is absent from the settable lists, yet setting it by name works: the lists limit what
    // is offered, not what can be encoded.
    QTest::newRow("not offered in a menu") << "Land" << true << 0x06040000u;
    QTest::newRow("hold") << "HOLD" << true << 0x03040000u;
    QTest::newRow("unknown") << "Loiter" << false << 0u;
}

void PX4FirmwarePluginTest::setFlightMode()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    QFETCH(uint, customMode);

    if (!known) {
        // The message has to be announced before the call that logs it. Qt Test also fails the row
        // if the warning never comes, so this checks the warning as well as hiding it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Unknown flight Mode \"Loiter\"$"));
    }
    // Both outputs start with all bits set, so the comparisons below show that the call writes
    // them even when it fails: an unknown name must leave 0 in each, not the old contents.
    uint8_t base = 0xFF;
    uint32_t custom = 0xFFFFFFFF;
    QCOMPARE(_plugin->setFlightMode(name, &base, &custom), known);
    // A known mode gives a base mode of exactly 1, the custom-mode flag alone, with no armed bit
    // or other flag mixed in.
    QCOMPARE(int(base), known ? 1 : 0);
    QCOMPARE(custom, customMode);
}

void PX4FirmwarePluginTest::flightModesPerClass_data()
{
    QTest::addColumn<int>("mavType");
    QTest::addColumn<QStringList>("modes");

    QTest::newRow("quadrotor") << int(MAV_TYPE_QUADROTOR) << kMultiRotorModes;
    QTest::newRow("hexarotor") << int(MAV_TYPE_HEXAROTOR) << kMultiRotorModes;
    QTest::newRow("fixed wing") << int(MAV_TYPE_FIXED_WING) << kFixedWingModes;
    // VTOL, rover and submarine are expected to get the full list, with nothing filtered out by
    // class.
    QTest::newRow("vtol") << int(MAV_TYPE_VTOL_TAILSITTER_QUADROTOR) << kAllSettableModes;
    QTest::newRow("rover") << int(MAV_TYPE_GROUND_ROVER) << kAllSettableModes;
    QTest::newRow("submarine") << int(MAV_TYPE_SUBMARINE) << kAllSettableModes;
}

void PX4FirmwarePluginTest::flightModesPerClass()
{
    QFETCH(int, mavType);
    QFETCH(QStringList, modes);

    Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE(mavType));
    QCOMPARE(_plugin->flightModes(&vehicle), modes);
    // The vehicle must give the same answer as the plug-in, so its own list can't drift from the
    // one checked above.
    QCOMPARE(vehicle.flightModes(), modes);
}

void PX4FirmwarePluginTest::reportedModeListReplacesTheTable()
{
    // A list a vehicle reported: class flags come from the PX4 table for known modes; the shared
    // plug-in then serves it to every vehicle. Hold is missing, so the pause mode has no name.
    PX4FirmwarePlugin plugin;
    FlightModeList reported{{QStringLiteral("Mission"), 0, 0x04040000, true, false, false, false},
                            {QStringLiteral("Cruise"), 0, 0x000B0000, true, false, false, true},
                            {QStringLiteral("Custom thing"), 0, 0x00200000, true, false, true, false}};
    // Done on a local plug-in on purpose: the same call on _plugin would replace the mode list for
    // the tests that follow.
    plugin.updateAvailableFlightModes(reported);

    const FlightModeList &modes = plugin.availableFlightModes();
    QCOMPARE(modes.size(), 3);
    // Mission was reported with its last two flags false and still comes out with both classes
    // set, so the table's flags win over the reported ones.
    QVERIFY(modes.at(0).fixedWing && modes.at(0).multiRotor);
    // Cruise was reported with only its last flag set but ends up as fixed wing only, again from
    // the table, while the reported name is kept, as the flightMode check below shows.
    QVERIFY(modes.at(1).fixedWing && !modes.at(1).multiRotor);
    // This custom mode is not in the table, so there is nothing to correct it with and the flags
    // stay as they were reported.
    QVERIFY(modes.at(2).fixedWing && !modes.at(2).multiRotor);
    QCOMPARE(plugin.pauseFlightMode(), QString());
    QCOMPARE(plugin.missionFlightMode(), QStringLiteral("Mission"));
    QCOMPARE(plugin.flightMode(1, 0x000B0000), QStringLiteral("Cruise"));

    Vehicle quad(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    // Of the three reported modes only Mission carries the multirotor flag, so a quadrotor is
    // offered just that one.
    QCOMPARE(plugin.flightModes(&quad), QStringList{QStringLiteral("Mission")});

    // A new plug-in starts from the built-in table again.
    const PX4FirmwarePlugin fresh;
    // 22 entries against 13 settable modes: the rest, such as Land and Termination, are there so
    // that they can be named or set.
    QCOMPARE(fresh.availableFlightModes().size(), 22);
    QCOMPARE(fresh.pauseFlightMode(), QStringLiteral("Hold"));
}

void PX4FirmwarePluginTest::capabilities_data()
{
    QTest::addColumn<int>("mavType");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("capable");

    // 0xFF asks for all eight capability bits in a single call, so one missing bit would turn the
    // answer to false.
    QTest::newRow("multirotor, all eight") << int(MAV_TYPE_QUADROTOR) << 0xFF << true;
    QTest::newRow("vtol change heading") << int(MAV_TYPE_VTOL_TAILSITTER_QUADROTOR) << 64 << false;
    QTest::newRow("vtol region of interest") << int(MAV_TYPE_VTOL_TAILSITTER_QUADROTOR) << 32 << false;
    // Bit 128 separates the classes: a VTOL has it, while the fixed wing row below lacks it
    // although it does have the takeoff command bit, 16.
    QTest::newRow("vtol guided takeoff with altitude") << int(MAV_TYPE_VTOL_TAILSITTER_QUADROTOR) << 128 << true;
    QTest::newRow("vtol orbit and takeoff") << int(MAV_TYPE_VTOL_TAILSITTER_QUADROTOR) << (8 | 16) << true;
    QTest::newRow("fixed wing takeoff command") << int(MAV_TYPE_FIXED_WING) << 16 << true;
    QTest::newRow("fixed wing guided takeoff") << int(MAV_TYPE_FIXED_WING) << 128 << false;
    QTest::newRow("rover orbit") << int(MAV_TYPE_GROUND_ROVER) << 8 << false;
    // 7 is 1 | 2 | 4, the three basic capabilities of set mode, pause and guided.
    QTest::newRow("rover set mode, pause, guided") << int(MAV_TYPE_GROUND_ROVER) << 7 << true;
    // The mask is 68. Having one of the two bits is not enough: every requested bit must be
    // present.
    QTest::newRow("submarine, one missing bit of two") << int(MAV_TYPE_SUBMARINE) << (4 | 64) << false;
}

void PX4FirmwarePluginTest::capabilities()
{
    QFETCH(int, mavType);
    QFETCH(int, bits);
    QFETCH(bool, capable);

    const Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE(mavType));
    QCOMPARE(_plugin->isCapable(&vehicle, FirmwarePlugin::FirmwareCapabilities(bits)), capable);
}

void PX4FirmwarePluginTest::missionCommands_data()
{
    QTest::addColumn<int>("vehicleClass");
    QTest::addColumn<bool>("conditionGate");
    QTest::addColumn<QList<int>>("tail");

    // The VTOL tail also serves the generic class, which must accept what any of the vehicle
    // classes could use.
    const QList<int> vtol{3000, 84, 85, 21, 22};
    QTest::newRow("multirotor") << 2 << false << QList<int>{21, 22};
    QTest::newRow("multirotor with gate") << 2 << true << QList<int>{21, 22, 4501};
    QTest::newRow("fixed wing") << 1 << false << QList<int>{21, 22};
    QTest::newRow("vtol") << 20 << false << vtol;
    // The gate command 4501 comes last, after the class commands, so generic with gate expects the
    // 26 common ids, five for VTOL and then 4501.
    QTest::newRow("generic with gate") << 0 << true << (vtol + QList<int>{4501});
    // A rover adds no class commands, so its list is just the common part.
    QTest::newRow("rover") << 10 << false << QList<int>{};
    QTest::newRow("sub with gate") << 12 << true << QList<int>{4501};
}

void PX4FirmwarePluginTest::missionCommands()
{
    QFETCH(int, vehicleClass);
    QFETCH(bool, conditionGate);
    QFETCH(QList<int>, tail);

    const QList<int> common{16,  17,  19,  20,  177, 203,  206,  183,  187,  178,  179, 189, 195,
                            196, 197, 204, 205, 530, 2000, 2001, 2500, 2501, 93, 115, 31,  211};
    // This setting belongs to the whole program, so the test remembers its value and restores it.
    Fact *gate = SettingsManager::instance()->planViewSettings()->useConditionGate();
    const QVariant previous = gate->rawValue();
    gate->setRawValue(conditionGate);
    QList<int> commands;
    for (const MAV_CMD command : _plugin->supportedMissionCommands(vehicleClass)) {
        commands.append(int(command));
    }
    // Restored before the comparison, because a failing QCOMPARE returns from the function at once
    // and would leave the changed setting to later tests.
    gate->setRawValue(previous);
    QCOMPARE(commands, common + tail);
}

void PX4FirmwarePluginTest::missionCommandOverrideFiles_data()
{
    QTest::addColumn<int>("vehicleClass");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("comment");

    QTest::newRow("generic") << 0 << ":/json/PX4-MavCmdInfoCommon.json" << "PX4 Pro, Any Vehicle";
    QTest::newRow("fixed wing") << 1 << ":/json/PX4-MavCmdInfoFixedWing.json" << "PX4 Pro, Fixed Wing";
    QTest::newRow("multirotor") << 2 << ":/json/PX4-MavCmdInfoMultiRotor.json" << "PX4 Pro, Multi Rotor";
    QTest::newRow("rover") << 10 << ":/json/PX4-MavCmdInfoRover.json" << "PX4 Pro, Rover";
    QTest::newRow("sub") << 12 << ":/json/PX4-MavCmdInfoSub.json" << "PX4 Pro, Sub";
    QTest::newRow("vtol") << 20 << ":/json/PX4-MavCmdInfoVTOL.json" << "PX4 Pro, VTOL";
    // Class 7 stands for any class without an override file: the plug-in warns and returns an
    // empty path.
    QTest::newRow("airship has none") << 7 << QString() << QString();
}

void PX4FirmwarePluginTest::missionCommandOverrideFiles()
{
    QFETCH(int, vehicleClass);
    QFETCH(QString, file);
    QFETCH(QString, comment);

    if (file.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg,
                             "PX4FirmwarePlugin::missionCommandOverrides called with bad VehicleClass_t: 7");
    }
    QCOMPARE(_plugin->missionCommandOverrides(vehicleClass), file);
    if (file.isEmpty()) {
        return;
    }

    // The path starts with a colon, so the file is read from the resources built into the program
    // and not from disk.
    QFile resource(file);
    QVERIFY(resource.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(resource.readAll()).object();
    QCOMPARE(json.value("comment").toString(), comment);
    QCOMPARE(json.value("version").toInt(), 1);
    QCOMPARE(json.value("fileType").toString(), QStringLiteral("MavCmdInfo"));
    const QJsonArray entries = json.value("mavCmdInfo").toArray();
    // Only the generic file holds overrides. The class files must still exist and have a valid
    // header, but their lists are empty.
    if (vehicleClass != 0) {
        QVERIFY(entries.isEmpty());
        return;
    }
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries.at(0).toObject().value("id").toInt(), 16);
    QCOMPARE(entries.at(0).toObject().value("paramRemove").toString(), QStringLiteral("2,3"));
    QCOMPARE(entries.at(1).toObject().value("id").toInt(), 21);
    QCOMPARE(entries.at(1).toObject().value("paramRemove").toString(), QStringLiteral("1"));
    const QJsonObject landStart = entries.at(2).toObject();
    QCOMPARE(landStart.value("id").toInt(), 189);
    // Compared as a QJsonValue because a missing key yields an undefined value, which differs from
    // false. Using toBool() would accept the missing key as well.
    QCOMPARE(landStart.value("specifiesCoordinate"), QJsonValue(false));
    QCOMPARE(landStart.value("standaloneCoordinate"), QJsonValue(false));
    QCOMPARE(entries.at(3).toObject().value("id").toInt(), 2500);
    QCOMPARE(entries.at(3).toObject().value("paramRemove").toString(), QStringLiteral("2"));
}

void PX4FirmwarePluginTest::toolbarIndicators_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");

    QTest::newRow("battery") << "Battery" << "qrc:/qml/Orbisk/FirmwarePlugin/PX4/PX4BatteryIndicator.qml";
    QTest::newRow("flight mode") << "FlightMode" << "qrc:/qml/Orbisk/FirmwarePlugin/PX4/PX4FlightModeIndicator.qml";
    QTest::newRow("main status") << "MainStatus" << "qrc:/qml/Orbisk/FirmwarePlugin/PX4/PX4MainStatusIndicator.qml";
    QTest::newRow("case matters") << "battery" << QString();
    QTest::newRow("other") << "GPS" << QString();
}

void PX4FirmwarePluginTest::toolbarIndicators()
{
    QFETCH(QString, name);
    QFETCH(QString, url);

    const Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    const QVariant source = _plugin->expandedToolbarIndicatorSource(&vehicle, name);
    if (url.isEmpty()) {
        // An unknown name gives an invalid QVariant, not an empty URL, so callers can test for it
        // with isValid().
        QVERIFY(!source.isValid());
        return;
    }
    QCOMPARE(source.toUrl(), QUrl(url));
    // QFile doesn't take qrc URLs. The path of qrc:/qml/x is /qml/x, and a colon in front makes it
    // the resource path :/qml/x, which shows that the named file is really built in.
    QVERIFY(QFile::exists(QLatin1Char(':') + QUrl(url).path()));
}

void PX4FirmwarePluginTest::offlineVehicleParameters()
{
    // The offline-editing set: every PX4 parameter at its firmware default.
    Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    ParameterManager *parameters = vehicle.parameterManager();
    // True straight after construction: the offline set is there without a link or an event loop.
    QVERIFY(parameters->parametersReady());
    QCOMPARE(parameters->parameterNames(vehicle.defaultComponentId()).size(), 1836);
    QCOMPARE(_plugin->autoDisarmParameter(&vehicle), QStringLiteral("COM_DISARM_LAND"));
    QVERIFY(parameters->parameterExists(vehicle.defaultComponentId(), QStringLiteral("COM_DISARM_LAND")));

    QVERIFY(_plugin->multirotorSpeedLimitsAvailable(&vehicle));
    QCOMPARE(_plugin->maximumHorizontalSpeedMultirotorMetersSecond(&vehicle), 12.0);
    // The set holds parameters for all vehicle types, so even a quadrotor has fixed-wing airspeed
    // limits here. Availability follows the parameters, not the type.
    QVERIFY(_plugin->fixedWingAirSpeedLimitsAvailable(&vehicle));
    QCOMPARE(_plugin->maximumEquivalentAirspeed(&vehicle), 20.0);
    QCOMPARE(_plugin->minimumEquivalentAirspeed(&vehicle), 10.0);
    // No gripper parameter in the set: no gripper.
    QVERIFY(!_plugin->hasGripper(&vehicle));

    // A vehicle without the airspeed parameters has no fixed-wing limits.
    const Vehicle generic(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    QVERIFY(!_plugin->fixedWingAirSpeedLimitsAvailable(const_cast<Vehicle *>(&generic)));
    // The fallback is NaN, which never compares equal to anything, itself included, so the check
    // needs std::isnan.
    QVERIFY(std::isnan(_plugin->maximumEquivalentAirspeed(const_cast<Vehicle *>(&generic))));
    QVERIFY(std::isnan(_plugin->maximumHorizontalSpeedMultirotorMetersSecond(const_cast<Vehicle *>(&generic))));
}

void PX4FirmwarePluginTest::hobbsMeter_data()
{
    QTest::addColumn<qint64>("hi");
    QTest::addColumn<qint64>("lo");
    QTest::addColumn<QString>("text");

    // Time is counted in microseconds: 3600000000 is 3600 seconds. It doesn't fit a signed 32-bit
    // value, so reading the low word without turning it back to unsigned would give -694967296.
    QTest::newRow("one hour, low word above 2^31") << qint64(0) << qint64(3600000000) << "0001:00:00";
    QTest::newRow("zero") << qint64(0) << qint64(0) << "0000:00:00";
    // One in the high word is 2^32 = 4294967296 microseconds, or 4294 whole seconds: 1 hour, 11
    // minutes and 34 seconds. The remaining fraction is cut off, not rounded up.
    QTest::newRow("high word") << qint64(1) << qint64(0) << "0001:11:34";
    QTest::newRow("minutes and seconds") << qint64(0) << qint64(3723000000) << "0001:02:03";
}

void PX4FirmwarePluginTest::hobbsMeter()
{
    QFETCH(qint64, hi);
    QFETCH(qint64, lo);
    QFETCH(QString, text);

    Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    ParameterManager *parameters = vehicle.parameterManager();
    const int component = vehicle.defaultComponentId();
    // As received: INT32 parameters carry the unsigned words' bits.
    parameters->getParameter(component, QStringLiteral("LND_FLIGHT_T_HI"))->containerSetRawValue(int(uint32_t(hi)));
    parameters->getParameter(component, QStringLiteral("LND_FLIGHT_T_LO"))->containerSetRawValue(int(uint32_t(lo)));
    QCOMPARE(_plugin->getHobbsMeter(&vehicle), text);

    const Vehicle generic(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    // Without the two flight time parameters the result is the zero text, not an empty string.
    QCOMPARE(_plugin->getHobbsMeter(const_cast<Vehicle *>(&generic)), QStringLiteral("0000:00:00"));
}

void PX4FirmwarePluginTest::perVehicleObjects()
{
    Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_SUBMARINE);
    auto *data = qobject_cast<PX4FirmwarePluginInstanceData *>(vehicle.firmwarePluginInstanceData());
    QVERIFY(data);
    // The vehicle is the parent of its instance data, and of the autopilot object below, so both
    // are deleted with it and must not be deleted by the plug-in.
    QCOMPARE(data->parent(), &vehicle);
    // This flag is kept per vehicle because the plug-in is shared: each new vehicle starts with
    // the version notice not yet given.
    QVERIFY(!data->versionNotified);
    AutoPilotPlugin *autopilot = _plugin->autopilotPlugin(&vehicle);
    QVERIFY(qobject_cast<PX4AutoPilotPlugin *>(autopilot));
    QCOMPARE(autopilot->parent(), &vehicle);
    QTest::ignoreMessage(QtWarningMsg, "Internal error");
    // A null vehicle is answered with a warning and a null result instead of a crash.
    QVERIFY(!_plugin->autopilotPlugin(nullptr));
    QVERIFY(_plugin->supportsNegativeThrust(&vehicle));
    const Vehicle quad(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    QVERIFY(!_plugin->supportsNegativeThrust(const_cast<Vehicle *>(&quad)));
    // The high latency value has 16 bits, sub mode above main mode, and is shifted up by 16:
    // 0x0304 becomes 0x03040000, the code for Hold.
    QCOMPARE(_plugin->customModeFromHighLatency(0x0304), 0x03040000u);
    QCOMPARE(_plugin->offlineEditingParamFile(&vehicle), QStringLiteral(":/FirmwarePlugin/PX4/PX4.OfflineEditing.params"));
    QVERIFY(QFile::exists(_plugin->offlineEditingParamFile(&vehicle)));
}

// The moc include that follows is needed because a class with Q_OBJECT is declared in this source
// file and not in a header.
OBK_REGISTER_TEST(PX4FirmwarePluginTest);
#include "PX4FirmwarePluginTest.moc"
