/*
 * Asks the ArduPilot plug-in direct questions about Vehicle objects built on the spot and compares
 * its answers with fixed tables. Most cases are plain calls; the offline header goes through a
 * file in a temporary folder, and the video link through a TCP server on the local host. The
 * settings manager, the base address for version files and the "already shown" state of the follow
 * message outlive a single case. Cases that change a setting or the address therefore put it back
 * at their end.
 */
#include "FirmwarePlugin/APM/APMFirmwarePlugin.h"
#include "FirmwarePlugin/APM/APMOfflineParamsHeader.h"
#include "Settings/PlanViewSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/VideoSettings.h"
#include "Vehicle/Vehicle.h"

#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// The common plug-in reading its offline header from a file of the test.
class OfflineFilePlugin : public APMFirmwarePlugin
{
public:
    QString offlineEditingParamFile(Vehicle *vehicle) const override
    {
        Q_UNUSED(vehicle)
        return path;
    }
    // Must be set before initializeVehicle(), during which the plug-in asks for the file.
    QString path;
};

// Writes the given header lines followed by one parameter line, so that the header ends the way it
// does in a real file. The path is returned even if the file could not be opened.
QString writeHeader(const QTemporaryDir &dir, const QString &name, const QStringList &lines)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        file.write((lines.join(QLatin1Char('\n')) + QStringLiteral("\n1\t1\tFOO\t1\t9\n")).toUtf8());
    }
    return path;
}

} // namespace

// The ArduPilot plug-in's own answers that need no vehicle traffic: modes, capabilities,
// metadata file choice, the offline header, plan and toolbar tables, the latest-version address.
class APMFirmwarePluginTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void flightModes();
    void capabilities_data();
    void capabilities();
    void metaDataFile_data();
    void metaDataFile();
    void offlineHeader_data();
    void offlineHeader();
    void planAndToolbarTables();
    void latestVersionFile();
    void followMeFailuresShownOnce();
    void videoControllerLink();
    void videoControllerRefused();
};

void APMFirmwarePluginTest::initTestCase()
{
    // The plan and video cases take their settings from this one manager, so it is set up before
    // the first of them.
    SettingsManager::instance()->init();
}

void APMFirmwarePluginTest::flightModes()
{
    APMFirmwarePlugin plugin;
    // Without the custom-mode flag no number is a mode, known or not.
    QCOMPARE(plugin.flightMode(0, 4), QStringLiteral("Unknown"));
    // Bit 1 of the base mode is MAVLink's custom-mode flag; with it set, 4 is looked up in the
    // plug-in's mode table. The common table has no entry for 5.
    QCOMPARE(plugin.flightMode(1, 4), QStringLiteral("Guided"));
    QCOMPARE(plugin.flightMode(1, 5), QStringLiteral("Unknown"));

    // 9 is a value that neither outcome below writes, so a result that was left untouched would
    // show.
    uint8_t baseMode = 9;
    uint32_t customMode = 9;
    // Mode names match in any letter case: "guided" finds "Guided".
    QVERIFY(plugin.setFlightMode(QStringLiteral("guided"), &baseMode, &customMode));
    QCOMPARE(baseMode, uint8_t(1));
    QCOMPARE(customMode, uint32_t(4));
    // An unknown name clears both results. They held 1 and 4 from the call before, so they must be
    // written on failure too.
    QVERIFY(!plugin.setFlightMode(QStringLiteral("Loiter"), &baseMode, &customMode));
    QCOMPARE(baseMode, uint8_t(0));
    QCOMPARE(customMode, uint32_t(0));

    Vehicle vehicle(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    QCOMPARE(plugin.flightModes(&vehicle), (QStringList{"Guided", "RTL", "Smart RTL", "Auto"}));
    QCOMPARE(plugin.guidedFlightMode(), QStringLiteral("Guided"));
    QCOMPARE(plugin.gotoFlightMode(), QStringLiteral("Guided"));
    QCOMPARE(plugin.smartRTLFlightMode(), QStringLiteral("Smart RTL"));
    QCOMPARE(plugin.missionFlightMode(), QStringLiteral("Auto"));
}

void APMFirmwarePluginTest::capabilities_data()
{
    QTest::addColumn<int>("mavType");
    QTest::addColumn<int>("capabilities");
    QTest::addColumn<bool>("capable");

    QTest::newRow("VTOL may not orbit") << int(MAV_TYPE_VTOL_TILTROTOR) << int(FirmwarePlugin::CapabilityOrbitMode)
                                       << false;
    // Two flags in one question: the answer is true if the vehicle has both of them.
    QTest::newRow("VTOL takeoff with altitude and guided")
        << int(MAV_TYPE_VTOL_TILTROTOR)
        << int(FirmwarePlugin::CapabilityGuidedTakeoffWithAltitude | FirmwarePlugin::CapabilityGuidedMode) << true;
    QTest::newRow("VTOL may not turn in place") << int(MAV_TYPE_VTOL_TILTROTOR)
                                               << int(FirmwarePlugin::CapabilityChangeHeading) << false;
    QTest::newRow("sub may not take off") << int(MAV_TYPE_SUBMARINE) << int(FirmwarePlugin::CapabilityTakeoff)
                                          << false;
    // 0xF7 is the low eight bits without 0x08, asked for in a single call.
    QTest::newRow("multirotor everything but orbit") << int(MAV_TYPE_QUADROTOR) << 0xF7 << true;
    QTest::newRow("plane may not turn in place") << int(MAV_TYPE_FIXED_WING)
                                                << int(FirmwarePlugin::CapabilityChangeHeading) << false;
    QTest::newRow("rover may not take off") << int(MAV_TYPE_GROUND_ROVER) << int(FirmwarePlugin::CapabilityTakeoff)
                                            << false;
    // 0x27 joins 0x20, 0x04, 0x02 and 0x01; a rover must have all four for the answer to be true.
    QTest::newRow("rover guided and ROI") << int(MAV_TYPE_GROUND_ROVER) << 0x27 << true;
}

void APMFirmwarePluginTest::capabilities()
{
    QFETCH(int, mavType);
    QFETCH(int, capabilities);
    QFETCH(bool, capable);

    APMFirmwarePlugin plugin;
    Vehicle vehicle(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE(mavType));
    QCOMPARE(plugin.isCapable(&vehicle, FirmwarePlugin::FirmwareCapabilities(capabilities)), capable);
}

void APMFirmwarePluginTest::metaDataFile_data()
{
    // The rows show the order of choice: the file of the vehicle's own version, else the highest
    // one below it, else the lowest there is.
    QTest::addColumn<int>("mavType");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("file");

    const QString prefix = QStringLiteral(":/FirmwarePlugin/APM/APMParameterFactMetaData.");
    // 4.3 falls between files, so the nearest lower one, 4.2, is taken.
    QTest::newRow("Rover 4.3 has no file: 4.2") << int(MAV_TYPE_GROUND_ROVER) << 4 << 3 << prefix + "Rover.4.2.json";
    QTest::newRow("Copter 4.6 exact") << int(MAV_TYPE_QUADROTOR) << 4 << 6 << prefix + "Copter.4.6.json";
    // A newer vehicle gets the newest file, not the oldest.
    QTest::newRow("Copter 5.0: highest below") << int(MAV_TYPE_QUADROTOR) << 5 << 0 << prefix + "Copter.4.8.json";
    // A file made for the vehicle's own version beats the 4.0 fallback.
    QTest::newRow("Sub 3.6 exact") << int(MAV_TYPE_SUBMARINE) << 3 << 6 << prefix + "Sub.3.6.json";
    QTest::newRow("Sub 4.3: 4.1") << int(MAV_TYPE_SUBMARINE) << 4 << 3 << prefix + "Sub.4.1.json";
    // 3.6 lies below the oldest Copter file, so there is nothing lower to fall back on and the
    // lowest file is used.
    QTest::newRow("Copter 3.6: lowest") << int(MAV_TYPE_QUADROTOR) << 3 << 6 << prefix + "Copter.4.0.json";
    // -1 stands for a version not yet known and ends at the lowest file in the same way.
    QTest::newRow("version unknown: lowest") << int(MAV_TYPE_FIXED_WING) << -1 << -1 << prefix + "Plane.4.0.json";
    QTest::newRow("VTOL reads Plane") << int(MAV_TYPE_VTOL_TAILSITTER_QUADROTOR) << 4 << 7
                                      << prefix + "Plane.4.7.json";
    // An antenna tracker belongs to none of the classes with files; the answer is an empty string,
    // not another class's file.
    QTest::newRow("no class: none") << int(MAV_TYPE_ANTENNA_TRACKER) << 4 << 7 << QString();
}

void APMFirmwarePluginTest::metaDataFile()
{
    QFETCH(int, mavType);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, file);

    APMFirmwarePlugin plugin;
    Vehicle vehicle(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE(mavType));
    vehicle.setFirmwareVersion(major, minor, 0);
    QCOMPARE(plugin._internalParameterMetaDataFile(&vehicle), file);
    // A name that was put together correctly is not enough: the resource behind it must exist in
    // the program. The case without a file has nothing to look up.
    if (!file.isEmpty()) {
        QVERIFY(QFile::exists(file));
    }
}

void APMFirmwarePluginTest::offlineHeader_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("versionType");

    const QString stack = QStringLiteral("# Stack: ArduPilot");
    // "4.7" has no patch number, which is read as 0. The lines around the version, such as the
    // bare "#", must not disturb the reading.
    QTest::newRow("major and minor only") << QStringList{"# Onboard parameters for Vehicle 1", "#", stack,
                                                         "# Vehicle: Multi-Rotor", "# Version: 4.7",
                                                         "# Git Revision: 0a1B2c", "#",
                                                         "# Vehicle-Id Component-Id Name Value Type"}
                                          << QStringLiteral("4.7.0") << 255;
    // The vehicle is given 255, MAVLink's official type, although the header itself reads as beta;
    // offlineHeader() checks both.
    QTest::newRow("beta word still official")
        << QStringList{stack, "# Vehicle: Fixed Wing", "# Version: 4.5.6 beta"} << QStringLiteral("4.5.6") << 255;
    QTest::newRow("later line wins") << QStringList{"# Vehicle: Sub", "# Version: 4.1.0", "# Version: 4.5.2"}
                                     << QStringLiteral("4.5.2") << 255;
    // Without a known vehicle kind the version is not used, even though its own line is well
    // formed.
    QTest::newRow("kind not in the table") << QStringList{stack, "# Vehicle: Blimp", "# Version: 4.7.0"} << QString()
                                           << 0;
    // Reading stops at the first line that is not a comment, so nothing below a parameter line
    // counts as header.
    QTest::newRow("header after a parameter line is not read")
        << QStringList{"1 1 A 1 9", "# Vehicle: Sub", "# Version: 4.7.0"} << QString() << 0;
    // Unlike mode names, the vehicle kind must match in letter case.
    QTest::newRow("kind in other case") << QStringList{"# Vehicle: sub", "# Version: 4.7.0"} << QString() << 0;
}

void APMFirmwarePluginTest::offlineHeader()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, version);
    QFETCH(int, versionType);

    QTemporaryDir dir;
    OfflineFilePlugin plugin;
    plugin.path = writeHeader(dir, QStringLiteral("offline.params"), lines);

    Vehicle vehicle(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    // Starts from "unknown", so that a header that is not accepted can be told from one that set a
    // version: the major number then stays negative and the text below is empty.
    vehicle.setFirmwareVersion(-1, -1, -1);
    plugin.initializeVehicle(&vehicle);
    const QString read = vehicle.firmwareMajorVersion() < 0 ? QString()
                                                            : QStringLiteral("%1.%2.%3")
                                                                  .arg(vehicle.firmwareMajorVersion())
                                                                  .arg(vehicle.firmwareMinorVersion())
                                                                  .arg(vehicle.firmwarePatchVersion());
    QCOMPARE(read, version);
    // The type means nothing without a version, so the 0 in those rows is a filler and is not
    // compared.
    if (!version.isEmpty()) {
        QCOMPARE(int(vehicle.firmwareVersionType()), versionType);
    }

    // The header's own fields, as read.
    const APMOfflineParamsHeader header = APMOfflineParamsHeader::read(plugin.path);
    // The lines of the row decide which fields are checked; this one appears in the first row
    // alone. Its "ArduPilot" and "Multi-Rotor" must come out as the MAVLink numbers 3 (autopilot)
    // and 2 (quadrotor).
    if (lines.contains(QStringLiteral("# Git Revision: 0a1B2c"))) {
        QCOMPARE(header.firmwareType, 3);
        QCOMPARE(header.vehicleType, 2);
        QCOMPARE(header.gitRevision, QStringLiteral("0a1B2c"));
    }
    // 128 is MAVLink's beta type. The header keeps it, while the vehicle above was given 255.
    if (lines.contains(QStringLiteral("# Version: 4.5.6 beta"))) {
        QCOMPARE(header.versionType, 128);
    }
    // A file that cannot be read gives an empty header with type 0 and raises no error.
    QCOMPARE(APMOfflineParamsHeader::read(dir.filePath(QStringLiteral("missing"))).vehicleType, 0);
}

void APMFirmwarePluginTest::planAndToolbarTables()
{
    APMFirmwarePlugin plugin;
    Fact *gate = SettingsManager::instance()->planViewSettings()->useConditionGate();
    // The setting is shared by the process, so it gets a known value here and is switched off
    // again after the check with it on.
    gate->setRawValue(false);

    const QList<MAV_CMD> vtol = plugin.supportedMissionCommands(OBKMAVLink::VehicleClassVTOL);
    QCOMPARE(vtol.first(), MAV_CMD(16));
    // The commands that depend on the vehicle class come at the end of the list, so the tail is
    // compared and the common part before it is left out.
    QCOMPARE(vtol.mid(vtol.size() - 6),
             (QList<MAV_CMD>{MAV_CMD(212), MAV_CMD(84), MAV_CMD(85), MAV_CMD(3000), MAV_CMD(21), MAV_CMD(22)}));
    QCOMPARE(plugin.supportedMissionCommands(OBKMAVLink::VehicleClassRoverBoat).last(), MAV_CMD(212));
    gate->setRawValue(true);
    // Skips the 38 entries before the takeoff and landing commands. With the gate setting on, 4501
    // is added as the very last one, after 21 and 22.
    QCOMPARE(plugin.supportedMissionCommands(OBKMAVLink::VehicleClassMultiRotor).mid(38),
             (QList<MAV_CMD>{MAV_CMD(21), MAV_CMD(22), MAV_CMD(4501)}));
    gate->setRawValue(false);

    QCOMPARE(plugin.missionCommandOverrides(OBKMAVLink::VehicleClassVTOL),
             QStringLiteral(":/json/APM-MavCmdInfoVTOL.json"));
    // A class number outside the table gives an empty name.
    QCOMPARE(plugin.missionCommandOverrides(OBKMAVLink::VehicleClass_t(3)), QString());

    Vehicle plane(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_FIXED_WING);
    Vehicle copter(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    // An invalid QVariant means that the plug-in has no page for this indicator. The flight mode
    // page depends on the vehicle, present for the copter and absent for the plane; the battery
    // page below is there for the plane as well.
    QVERIFY(!plugin.expandedToolbarIndicatorSource(&plane, QStringLiteral("FlightMode")).isValid());
    QCOMPARE(plugin.expandedToolbarIndicatorSource(&copter, QStringLiteral("FlightMode")).toUrl(),
             QUrl(QStringLiteral("qrc:/qml/Orbisk/FirmwarePlugin/APM/APMFlightModeIndicator.qml")));
    QCOMPARE(plugin.expandedToolbarIndicatorSource(&plane, QStringLiteral("Battery")).toUrl(),
             QUrl(QStringLiteral("qrc:/qml/Orbisk/FirmwarePlugin/APM/APMBatteryIndicator.qml")));
    // Indicator names are matched with their letter case.
    QVERIFY(!plugin.expandedToolbarIndicatorSource(&plane, QStringLiteral("battery")).isValid());

    const QVariantList &indicators = plugin.toolIndicators(&plane);
    QCOMPARE(indicators.last().toUrl(),
             QUrl(QStringLiteral("qrc:/qml/Orbisk/FirmwarePlugin/APM/APMSupportForwardingIndicator.qml")));
    // Compares addresses, not contents: the plug-in returns a reference to one list that both
    // vehicles share. It has to return a lasting object, as a temporary would leave the reference
    // above dangling.
    QCOMPARE(&plugin.toolIndicators(&copter), &indicators);
}

void APMFirmwarePluginTest::latestVersionFile()
{
    Vehicle plane(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_FIXED_WING);
    Vehicle sub(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_SUBMARINE);
    APMFirmwarePlugin base;

    // The address is the base, then the folder for the vehicle class, then a fixed tail: "Plane"
    // here, "Sub" below.
    QCOMPARE(base._getLatestVersionFileUrl(&plane),
             QStringLiteral("https://firmware.ardupilot.org/Plane/stable/Pixhawk1/git-version.txt"));
    // A static setter, so the new base applies to every plug-in object in the process; it is put
    // back two lines down.
    APMFirmwarePlugin::setLatestVersionBaseUrl(QStringLiteral("http://127.0.0.1:8000"));
    QCOMPARE(base._getLatestVersionFileUrl(&sub), QStringLiteral("http://127.0.0.1:8000/Sub/stable/Pixhawk1/git-version.txt"));
    // An empty base restores the built-in one. Later cases would otherwise ask the local address.
    APMFirmwarePlugin::setLatestVersionBaseUrl(QString());
    QCOMPARE(APMFirmwarePlugin::latestVersionBaseUrl(), QStringLiteral("https://firmware.ardupilot.org"));

    // A vehicle that is not ArduPilot has no version file, whatever its type, and gets an empty
    // address.
    Vehicle generic(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    QCOMPARE(base._getLatestVersionFileUrl(&generic), QString());

    // The first capture group must hold the bare number, without the "V" before it.
    const QRegularExpressionMatch match =
        QRegularExpression(base._latestVersionPattern()).match(QStringLiteral("ArduCopter V4.5.7"));
    QVERIFY(match.hasMatch());
    QCOMPARE(match.captured(1), QStringLiteral("4.5.7"));
}

void APMFirmwarePluginTest::followMeFailuresShownOnce()
{
    AppMessageRecorder messages;
    APMFirmwarePlugin plugin;
    Vehicle first(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    Vehicle second(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    // An untouched report will do: the missing home position stops the call first, although
    // capability 1 is given.
    const FollowMe::GCSMotionReport report;

    // Without home, once in the process, whatever the vehicle.
    plugin.sendGCSMotionReport(&first, report, 1);
    plugin.sendGCSMotionReport(&second, report, 1);
    // Two vehicles and two calls leave one text. Since the message comes once per process, an
    // earlier send without home, in another case of this program, would use it up and leave this
    // list empty.
    QCOMPARE(messages.texts(), QStringList{"Follow failed: Home position not set."});
}

void APMFirmwarePluginTest::videoControllerLink()
{
    AppMessageRecorder messages;
    QTcpServer controller;
    // Port 0 lets the system pick a free port, so parallel runs do not collide; the number is
    // copied into the settings below.
    QVERIFY(controller.listen(QHostAddress::LocalHost, 0));
    APMFirmwarePlugin plugin;
    Vehicle vehicle(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);

    VideoSettings *video = SettingsManager::instance()->videoSettings();
    // The default is checked before it is overwritten, and this is the one place where the case
    // can still see it.
    QCOMPARE(video->videoControllerPort()->rawValue().toInt(), 5502);
    video->videoControllerHost()->setRawValue(QStringLiteral("127.0.0.1"));
    video->videoControllerPort()->setRawValue(controller.serverPort());

    // Another video source: no link.
    plugin.initializeVehicle(&vehicle);
    video->videoSource()->setRawValue(QStringLiteral("3DR Solo (requires restart)"));
    plugin.initializeVehicle(&vehicle);
    QVERIFY(controller.waitForNewConnection(10000));
    // One pending connection for two calls of initializeVehicle(): had the first call opened a
    // link too, a second would be queued here.
    QTcpSocket *accepted = controller.nextPendingConnection();
    QVERIFY(accepted);
    QVERIFY(!controller.hasPendingConnections());
    // Nothing is written on it.
    QVERIFY(!accepted->waitForReadyRead(100));
    QVERIFY(messages.texts().isEmpty());
    // Switches the source off again, so that vehicles set up in later cases do not open a link.
    video->videoSource()->setRawValue(QStringLiteral("Video Stream Disabled"));
}

void APMFirmwarePluginTest::videoControllerRefused()
{
    AppMessageRecorder messages;
    quint16 closedPort = 0;
    {
        // Listens just long enough to learn a free port number. At the end of the block the server
        // closes, and a connection to that port is then refused.
        QTcpServer gone;
        QVERIFY(gone.listen(QHostAddress::LocalHost, 0));
        closedPort = gone.serverPort();
    }
    APMFirmwarePlugin plugin;
    Vehicle vehicle(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    VideoSettings *video = SettingsManager::instance()->videoSettings();
    video->videoControllerHost()->setRawValue(QStringLiteral("127.0.0.1"));
    video->videoControllerPort()->setRawValue(closedPort);
    video->videoSource()->setRawValue(QStringLiteral("3DR Solo (requires restart)"));

    plugin.initializeVehicle(&vehicle);
    // The refusal arrives through the event loop after initializeVehicle() has returned, so the
    // text has to be waited for.
    QTRY_COMPARE_WITH_TIMEOUT(messages.texts().size(), 1, 10000);
    QCOMPARE(messages.texts().first(), QStringLiteral("Error during Solo video link setup: %1")
                                           .arg(int(QAbstractSocket::ConnectionRefusedError)));
    // One more round of events gives a repeated message the chance to appear before the count is
    // checked again.
    QCoreApplication::processEvents();
    QCOMPARE(messages.texts().size(), 1);
    video->videoSource()->setRawValue(QStringLiteral("Video Stream Disabled"));
}

OBK_REGISTER_TEST(APMFirmwarePluginTest);
#include "APMFirmwarePluginTest.moc"
