/*
 * Drives the base FirmwarePlugin with vehicles made on the spot. The plain lookups (mode names,
 * command files, version comparison) call the plug-in and compare its answer. The waits for arming
 * and flight modes run on a manual clock: a test starts the wait, moves time forward by hand,
 * changes the vehicle or emits its signals, and watches the completion callback. The release check
 * is the exception, as it runs in real time and downloads from a local HTTP server that the first
 * row starts and later rows share.
 */
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "Utilities/Network/OBKFileDownload.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "AutoPilotPlugins/AutoPilotPlugin.h"
#include "Camera/OBKCameraManager.h"
#include "Vehicle/Autotune.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleFlightModes.h"

#include "common/AppMessageRecorder.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include <QtCore/QPointer>
#include <QtPositioning/QGeoCoordinate>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <functional>
#include <optional>

namespace {

// A plug-in with a latest-release file and its pattern, as a firmware's own would have.
class VersionFilePlugin : public FirmwarePlugin
{
public:
    // Hands out a member, because the address holds a port that is known only once the server
    // runs.
    QString _getLatestVersionFileUrl(Vehicle *vehicle) const override
    {
        Q_UNUSED(vehicle)
        return versionFileUrl;
    }
    // The first group of the pattern is the version: "Release 4.5.7" gives "4.5.7".
    QString _latestVersionPattern() const override { return QStringLiteral("Release (\\d+\\.\\d+\\.\\d+)"); }

    // Must be set before checkIfIsLatestStable(), which asks for the address.
    QString versionFileUrl;
};

} // namespace

// The base plug-in's behaviour: mode names, mode tables, mission-command files,
// version comparison, the waits for arming and flight modes, and the release check.
class FirmwarePluginTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void flightModeName_data();
    void flightModeName();
    void customModeNamedOnceAdded();
    void duplicateCustomModeKeepsFirstRecordAndLastName();
    void missionCommandOverrides_data();
    void missionCommandOverrides();
    void versionCompare_data();
    void versionCompare();
    void armAndWait();
    void armRefusalToldAtOnce_data();
    void armRefusalToldAtOnce();
    void armAndWaitEndsWithVehicle();
    void setFlightModeAndWait();
    void latestStableCheck_data();
    void latestStableCheck();
    void guidedActionsNotSupported_data();
    void guidedActionsNotSupported();
    void perVehicleObjects();

private:
    // Started by the first row of latestStableCheck() and ended in cleanupTestCase(). Members are
    // destroyed in reverse order, so the directory the server works on would go before the process
    // if the process were left to its destructor.
    QProcess _httpServer;
    QTemporaryDir _httpRoot;
    // Read from the server's first line; 0 until then.
    quint16 _httpPort = 0;
};

// Runs once after all tests. If no release check ran, the process was never started and there is
// nothing to end. Waiting after the kill makes sure it is gone before the QProcess is destroyed.
void FirmwarePluginTest::cleanupTestCase()
{
    if (_httpServer.state() != QProcess::NotRunning) {
        _httpServer.kill();
        _httpServer.waitForFinished();
    }
}

// The base mode is a set of MAVLink bits. 80 is 64 (manual) + 16 (stabilize), 14 is 8 (guided) + 4
// (auto) + 2 (test). Bit 1 says that the custom mode counts, and a number without a name is shown
// in hex: 65536 is 0x10000.
void FirmwarePluginTest::flightModeName_data()
{
    QTest::addColumn<int>("baseMode");
    QTest::addColumn<uint>("customMode");
    QTest::addColumn<QString>("name");

    QTest::newRow("preflight whatever the custom mode") << 0 << 1234u << QStringLiteral("PreFlight");
    QTest::newRow("unknown custom mode") << 1 << 65536u << QStringLiteral("Custom:0x10000");
    QTest::newRow("manual stabilize") << 80 << 0u << QStringLiteral("Manual Stabilize");
    // Every word but "Manual" brings its own blank in front, which stays when the word comes
    // first.
    QTest::newRow("stabilize alone keeps its blank") << 16 << 0u << QStringLiteral(" Stabilize");
    QTest::newRow("guided auto test") << 14 << 0u << QStringLiteral(" Guided Auto Test");
    // The armed bit, 128, has no word of its own, and as the base mode is not 0 this is not
    // "PreFlight" either.
    QTest::newRow("armed only") << 128 << 0u << QString();
}

void FirmwarePluginTest::flightModeName()
{
    QFETCH(int, baseMode);
    QFETCH(uint, customMode);
    QFETCH(QString, name);

    const FirmwarePlugin plugin;
    QCOMPARE(plugin.flightMode(uint8_t(baseMode), customMode), name);
}

// Follows one custom mode through three states: unknown, named by the list, and unknown again
// after the list is replaced by an empty one. A name left over from the old list would show in the
// last check.
void FirmwarePluginTest::customModeNamedOnceAdded()
{
    FirmwarePlugin plugin;
    QCOMPARE(plugin.flightMode(1, 65536), QStringLiteral("Custom:0x10000"));

    FlightModeList modes{{QStringLiteral("Loiter"), 0, 65536, true, false, false, true}};
    plugin.updateAvailableFlightModes(modes);
    QCOMPARE(plugin.flightMode(1, 65536), QStringLiteral("Loiter"));

    FlightModeList none;
    plugin.updateAvailableFlightModes(none);
    QVERIFY(plugin.availableFlightModes().isEmpty());
    QCOMPARE(plugin.flightMode(1, 65536), QStringLiteral("Custom:0x10000"));
}

// With two records for custom mode 7, the list and the name lookup answer differently: the list
// keeps "First", the lookup says "Second". Code that goes from a name back to a record has to
// reckon with that.
void FirmwarePluginTest::duplicateCustomModeKeepsFirstRecordAndLastName()
{
    FirmwarePlugin plugin;
    // "Second" has the opposite of each flag of "First", so canBeSet tells below which of the two
    // records stayed.
    FlightModeList modes{{QStringLiteral("First"), 0, 7, true, false, false, true},
                         {QStringLiteral("Other"), 0, 8, true, false, false, true},
                         {QStringLiteral("Second"), 0, 7, false, true, true, false}};
    plugin.updateAvailableFlightModes(modes);

    const FlightModeList &listed = plugin.availableFlightModes();
    // Three records go in and two stay, in the order in which they came.
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed.at(0).modeName, QStringLiteral("First"));
    QVERIFY(listed.at(0).canBeSet);
    QCOMPARE(listed.at(1).modeName, QStringLiteral("Other"));
    QCOMPARE(plugin.flightMode(1, 7), QStringLiteral("Second"));
}

// Each known vehicle class has its own file of mission commands, the generic class the common one.
// Class 3 is none of them and gives an empty name and a warning.
void FirmwarePluginTest::missionCommandOverrides_data()
{
    QTest::addColumn<int>("vehicleClass");
    QTest::addColumn<QString>("resource");

    QTest::newRow("generic") << 0 << QStringLiteral(":/json/MavCmdInfoCommon.json");
    QTest::newRow("fixed wing") << 1 << QStringLiteral(":/json/MavCmdInfoFixedWing.json");
    QTest::newRow("multirotor") << 2 << QStringLiteral(":/json/MavCmdInfoMultiRotor.json");
    QTest::newRow("rover") << 10 << QStringLiteral(":/json/MavCmdInfoRover.json");
    QTest::newRow("sub") << 12 << QStringLiteral(":/json/MavCmdInfoSub.json");
    QTest::newRow("vtol") << 20 << QStringLiteral(":/json/MavCmdInfoVTOL.json");
    QTest::newRow("no such class") << 3 << QString();
}

void FirmwarePluginTest::missionCommandOverrides()
{
    QFETCH(int, vehicleClass);
    QFETCH(QString, resource);

    if (resource.isEmpty()) {
        // The message ends with the class number, here the 3 of the one row without a file.
        QTest::ignoreMessage(QtWarningMsg, "FirmwarePlugin::missionCommandOverrides called with bad VehicleClass_t: 3");
    }
    const FirmwarePlugin plugin;
    QCOMPARE(plugin.missionCommandOverrides(vehicleClass), resource);
}

// The result tells how the vehicle, at 4.5.1, stands to the text: -1 older, 0 equal, 1 newer.
void FirmwarePluginTest::versionCompare_data()
{
    QTest::addColumn<QString>("compare");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("warns");

    QTest::newRow("equal") << QStringLiteral("4.5.1") << 0 << false;
    QTest::newRow("newer minor") << QStringLiteral("4.6.0") << -1 << false;
    // The minor number decides before the patch is looked at: 5 is above 4, so 1 against 9 no
    // longer matters.
    QTest::newRow("older minor, newer patch") << QStringLiteral("4.4.9") << 1 << false;
    QTest::newRow("newer patch") << QStringLiteral("4.5.2") << -1 << false;
    // Anything but three parts cannot be compared; the answer is then -1, the same as for "older",
    // and only the warning tells them apart.
    QTest::newRow("two parts") << QStringLiteral("4.5") << -1 << true;
    QTest::newRow("four parts") << QStringLiteral("4.5.1.0") << -1 << true;
    // "x" reads as 0, so 4.5.1 is compared with 4.0.1 and is newer. No warning comes, since the
    // text has three parts.
    QTest::newRow("letters count as zero") << QStringLiteral("4.x.1") << 1 << false;
}

void FirmwarePluginTest::versionCompare()
{
    QFETCH(QString, compare);
    QFETCH(int, result);
    QFETCH(bool, warns);

    Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    vehicle.setFirmwareVersion(4, 5, 1);
    if (warns) {
        QTest::ignoreMessage(QtWarningMsg, "Error parsing version number: wrong format");
    }
    const FirmwarePlugin plugin;
    QCOMPARE(plugin.versionCompare(&vehicle, compare), result);
}

// The waits report through a completion from the event loop instead of sleeping on the main
// thread between rounds: no nested event loop runs under the caller.
void FirmwarePluginTest::armAndWait()
{
    // Time stands still until advance() is called, so the limits can be checked to the millisecond
    // without real waiting. The scope is declared after the clock and so ends before it, and it
    // must be in place before the vehicles and waits create their timers.
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    FirmwarePlugin plugin;

    // Already armed: the answer comes at once and nothing is sent.
    {
        Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
        vehicle._setArmed(true);
        // An optional keeps "not called yet" apart from "called with false", which a plain bool
        // could not.
        std::optional<bool> outcome;
        plugin._armAndWait(&vehicle, [&outcome](bool success, const QString &) { outcome = success; });
        // No time has passed since the call, so the completion ran inside _armAndWait() itself;
        // callers must be ready for that.
        QCOMPARE(outcome, std::optional<bool>(true));
        QVERIFY(vehicle.sentCommands().isEmpty());
    }

    // Never arms: one arm command, then false after the last of 15 rounds.
    {
        Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
        // The vehicle's own services keep timers of their own.
        const int vehicleTimers = clock.pendingTimers();
        std::optional<bool> outcome;
        plugin._armAndWait(&vehicle, [&outcome](bool success, const QString &) { outcome = success; });
        QCOMPARE(vehicle.sentCommands().size(), 1);
        QCOMPARE(vehicle.sentCommands().at(0).command, int(MAV_CMD_COMPONENT_ARM_DISARM));
        QCOMPARE(vehicle.sentCommands().at(0).param1, 1.0f);
        // 15 checks 100 ms apart, the last one followed by its own 100 ms.
        clock.advance(1499);
        QVERIFY(!outcome.has_value());
        clock.advance(1);
        QCOMPARE(outcome, std::optional<bool>(false));
        QCOMPARE(vehicle.sentCommands().size(), 1);
        // Back to the count taken before the wait, so the wait has left no timer running.
        QCOMPARE(clock.pendingTimers(), vehicleTimers);
    }

    // Arms during the wait: true at the next round.
    {
        Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
        std::optional<bool> outcome;
        plugin._armAndWait(&vehicle, [&outcome](bool success, const QString &) { outcome = success; });
        // The checks fall on multiples of 100 ms. Arming at 450 ms is therefore seen at 500 ms,
        // and the completion is not called from _setArmed().
        clock.advance(450);
        vehicle._setArmed(true);
        QVERIFY(!outcome.has_value());
        clock.advance(50);
        QCOMPARE(outcome, std::optional<bool>(true));
    }
}

// A refused arming ends the wait at the acknowledgement, with the vehicle's reason: its first
// warning (or worse) since the command, though it come a little after the acknowledgement; the
// acknowledgement's result when it says nothing.
void FirmwarePluginTest::armRefusalToldAtOnce_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("textsBefore");  // "severity:text" before the acknowledgement
    QTest::addColumn<QStringList>("textsAfter");   // and 60 ms after it
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("endsAfterMs");          // after the acknowledgement

    // The refusal comes at 250 ms and the next check is at 300 ms, hence 50. Both texts are severe
    // enough; the first one is told.
    QTest::newRow("text before the refusal") << int(MAV_RESULT_FAILED)
        << QStringList{"2:Arm: Need Position Estimate", "2:PreArm: Need Position Estimate"} << QStringList{}
        << "Arm: Need Position Estimate" << 50;
    // The text comes 60 ms after the refusal, at 310 ms, so the check at 300 ms still waits and
    // the one at 400 ms ends it: 400 - 250 = 150.
    QTest::newRow("text after the refusal") << int(MAV_RESULT_DENIED) << QStringList{}
        << QStringList{"4:Arming denied: throttle high"} << "Arming denied: throttle high" << 150;
    // Lower severity numbers are worse: 4 is a warning, 6 only information. With no fitting text
    // the checks at 300, 400 and 500 ms go on waiting, and the one at 600 ms gives up: 600 - 250 =
    // 350.
    QTest::newRow("information is no reason") << int(MAV_RESULT_TEMPORARILY_REJECTED)
        << QStringList{"6:EKF3 IMU0 is using GPS"} << QStringList{} << "arming temporarily rejected" << 350;
    QTest::newRow("nothing said") << int(MAV_RESULT_DENIED) << QStringList{} << QStringList{} << "arming denied" << 350;
}

void FirmwarePluginTest::armRefusalToldAtOnce()
{
    QFETCH(int, result);
    QFETCH(QStringList, textsBefore);
    QFETCH(QStringList, textsAfter);
    QFETCH(QString, refusal);
    QFETCH(int, endsAfterMs);

    OBKManualClock clock;
    OBKClockScope scope(&clock);
    FirmwarePlugin plugin;
    Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    // Plays the vehicle's status texts. It splits at the first colon only, so "2:Arm: Need
    // Position Estimate" becomes severity 2 and a text that keeps its own colon.
    const auto say = [&vehicle](const QStringList &texts) {
        for (const QString &text : texts) {
            const qsizetype colon = text.indexOf(QLatin1Char(':'));
            emit vehicle.textMessageReceived(vehicle.id(), 1, text.left(colon).toInt(), text.mid(colon + 1), QString());
        }
    };
    // Said before this arming: no reason for it.
    say({QStringLiteral("3:Compass not calibrated")});
    std::optional<bool> outcome;
    QString told;
    // Captures by reference; outcome and told live in this function, which outlasts the wait.
    plugin._armAndWait(&vehicle, [&](bool armed, const QString &reason) {
        outcome = armed;
        told = reason;
    });
    // Halfway between two checks, so that the refusal does not fall together with one.
    clock.advance(250);
    say(textsBefore);
    // Another command's refusal is not this one's.
    emit vehicle.mavCommandQueue()->commandResult(vehicle.id(), 1, MAV_CMD_DO_SET_MODE, MAV_RESULT_DENIED, 0);
    emit vehicle.mavCommandQueue()->commandResult(vehicle.id(), 1, MAV_CMD_COMPONENT_ARM_DISARM, result, 0);
    // The wait checks every 100 ms from its start: at 300 ms, 400 ms, ...
    int waited = 0;
    // Steps of 1 ms make "waited" the exact time from the refusal to the completion. The bound
    // ends the loop if the completion never comes; the comparison after it then fails.
    for (; waited < 1500 && !outcome.has_value(); ++waited) {
        if (waited == 60) {
            say(textsAfter);
        }
        clock.advance(1);
    }
    QCOMPARE(waited, endsAfterMs);
    QCOMPARE(outcome, std::optional<bool>(false));
    QCOMPARE(told, refusal);
}

// The caller may delete the vehicle at any time during a wait. The wait must then stop without
// calling back, since the completion may hold pointers to things that went with the vehicle.
void FirmwarePluginTest::armAndWaitEndsWithVehicle()
{
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    FirmwarePlugin plugin;

    auto *vehicle = new Vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    bool completed = false;
    plugin._armAndWait(vehicle, [&completed](bool, const QString &) { completed = true; });
    clock.advance(300);
    delete vehicle;

    // Neither the vehicle's own timers nor that of the wait may remain.
    QCOMPARE(clock.pendingTimers(), 0);
    // Ten times the full 1500 ms of a wait, so a late completion would have shown by now.
    clock.advance(15000);
    QVERIFY(!completed);

    // A completion that deletes the vehicle does not take the wait down with it mid-call.
    auto *doomed = new Vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    QPointer<Vehicle> watch(doomed);
    // This vehicle never arms, so the completion comes with false at 1500 ms and deletes the
    // object that the wait is tied to.
    plugin._armAndWait(doomed, [doomed](bool, const QString &) { delete doomed; });
    clock.advance(1500);
    // The QPointer turns null when the vehicle is deleted, which proves that the completion ran.
    QVERIFY(watch.isNull());
}

void FirmwarePluginTest::setFlightModeAndWait()
{
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    FirmwarePlugin plugin;
    // 3 attempts of 13 checks, 100 ms apart.
    const int attemptMsecs = 1300;
    // The plug-in compares this name with the vehicle's current mode, case included.
    const QString hold = QStringLiteral("Hold");
    // A vehicle of the generic plug-in knows no "Hold": each request it gets is a warning of its
    // mode control, and only that.
    const LogLineRecorder modeLog(QStringLiteral("Vehicle.VehicleFlightModes"));
    int requestsBefore = 0;
    // The log is shared by all blocks below, so each block first stores the count so far and this
    // returns only its own requests.
    const auto requests = [&] { return modeLog.count(QStringLiteral("\"Hold\"")) - requestsBefore; };

    // The current mode: nothing is asked of the vehicle.
    {
        Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
        requestsBefore = modeLog.count(QStringLiteral("\"Hold\""));
        vehicle._setCurrentFlightMode(hold);
        std::optional<bool> outcome;
        plugin._setFlightModeAndWait(&vehicle, hold, [&outcome](bool ok) { outcome = ok; });
        QCOMPARE(outcome, std::optional<bool>(true));
        QCOMPARE(requests(), 0);
    }

    // Never switches: three requests, 13 rounds apart, then false.
    {
        Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
        requestsBefore = modeLog.count(QStringLiteral("\"Hold\""));
        const int vehicleTimers = clock.pendingTimers();
        vehicle._setCurrentFlightMode(QStringLiteral("Manual"));
        std::optional<bool> outcome;
        plugin._setFlightModeAndWait(&vehicle, hold, [&outcome](bool ok) { outcome = ok; });
        // The first request goes out at once, before any time has passed. The second follows at
        // 1300 ms, the third at 2600 ms, and false comes at 3 * 1300 = 3900 ms.
        QCOMPARE(requests(), 1);
        clock.advance(attemptMsecs - 1);
        QCOMPARE(requests(), 1);
        clock.advance(1);
        QCOMPARE(requests(), 2);
        clock.advance(attemptMsecs);
        QCOMPARE(requests(), 3);
        clock.advance(attemptMsecs - 1);
        QVERIFY(!outcome.has_value());
        clock.advance(1);
        QCOMPARE(outcome, std::optional<bool>(false));
        QCOMPARE(requests(), 3);
        QCOMPARE(clock.pendingTimers(), vehicleTimers);
    }

    // Switches during the second attempt; the name must match exactly.
    {
        Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
        requestsBefore = modeLog.count(QStringLiteral("\"Hold\""));
        vehicle._setCurrentFlightMode(QStringLiteral("Manual"));
        std::optional<bool> outcome;
        plugin._setFlightModeAndWait(&vehicle, hold, [&outcome](bool ok) { outcome = ok; });
        // 1300 + 250 = 1550 ms is inside the second attempt. The check at 1600 ms sees "hold" and
        // goes on, "Hold" is set at 1650 ms, and the check at 1700 ms ends the wait before a third
        // request.
        clock.advance(attemptMsecs + 250);
        vehicle._setCurrentFlightMode(QStringLiteral("hold"));
        clock.advance(100);
        QVERIFY(!outcome.has_value());
        vehicle._setCurrentFlightMode(hold);
        clock.advance(100);
        QCOMPARE(outcome, std::optional<bool>(true));
        QCOMPARE(requests(), 2);
    }

    // Refused: no more requests, false at the next round; another mode's refusal is not this one's.
    {
        Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
        requestsBefore = modeLog.count(QStringLiteral("\"Hold\""));
        vehicle._setCurrentFlightMode(QStringLiteral("Manual"));
        std::optional<bool> outcome;
        plugin._setFlightModeAndWait(&vehicle, hold, [&outcome](bool ok) { outcome = ok; });
        clock.advance(250);
        // At 250 ms a refusal for "Auto" arrives, and the check at 300 ms must pass it by. The
        // refusal for "Hold" comes at 350 ms and ends the wait at 400 ms, not at once.
        emit vehicle.flightModeControl()->flightModeRefused(QStringLiteral("Auto"), QStringLiteral("denied"));
        clock.advance(100);
        QVERIFY(!outcome.has_value());
        emit vehicle.flightModeControl()->flightModeRefused(hold, QStringLiteral("Flight mode change failed"));
        clock.advance(49);
        QVERIFY(!outcome.has_value());
        clock.advance(1);
        QCOMPARE(outcome, std::optional<bool>(false));
        // Enough time for all three attempts, so a retry after the refusal would be counted.
        clock.advance(3 * attemptMsecs);
        QCOMPARE(requests(), 1);
    }

    // A vehicle that goes away ends the wait.
    {
        auto *vehicle = new Vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
        bool completed = false;
        plugin._setFlightModeAndWait(vehicle, hold, [&completed](bool) { completed = true; });
        // One full attempt has passed, so the vehicle goes away with the second request already
        // made.
        clock.advance(attemptMsecs);
        delete vehicle;
        QCOMPARE(clock.pendingTimers(), 0);
        clock.advance(3 * attemptMsecs);
        QVERIFY(!completed);
    }
}

// Only an official version older than the file's gives a message. A beta, a missing file and a
// file without the pattern all stay silent towards the user.
void FirmwarePluginTest::latestStableCheck_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("versionType");
    QTest::addColumn<QString>("message");

    const QByteArray release = "Stable channel\nRelease 4.5.7\n";
    QTest::newRow("official and older") << QStringLiteral("stable.txt") << release
                                        << int(FIRMWARE_VERSION_TYPE_OFFICIAL)
                                        << QStringLiteral("Vehicle is not running latest stable firmware! Running "
                                                          "4.5.1, latest stable is 4.5.7.");
    QTest::newRow("beta") << QStringLiteral("stable.txt") << release << int(FIRMWARE_VERSION_TYPE_BETA) << QString();
    // Without a file name nothing is written, and the test asks for missing.txt, which the server
    // does not have.
    QTest::newRow("not found") << QString() << QByteArray() << int(FIRMWARE_VERSION_TYPE_OFFICIAL) << QString();
    QTest::newRow("no match") << QStringLiteral("other.txt") << QByteArray("nothing to see\n")
                              << int(FIRMWARE_VERSION_TYPE_OFFICIAL) << QString();
}

void FirmwarePluginTest::latestStableCheck()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(int, versionType);
    QFETCH(QString, message);

    // Started once and kept for the later rows. Port 0 lets the system choose a free port, so
    // parallel runs do not collide, and "-u" stops python3 from buffering the line that names it.
    if (_httpServer.state() == QProcess::NotRunning) {
        QVERIFY(_httpRoot.isValid());
        _httpServer.setProcessChannelMode(QProcess::MergedChannels);
        _httpServer.start(QStringLiteral("python3"), {QStringLiteral("-u"), QStringLiteral("-m"),
                                                      QStringLiteral("http.server"), QStringLiteral("0"),
                                                      QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                                      QStringLiteral("--directory"), _httpRoot.path()});
        QString error;
        const QByteArray line = OBKTest::waitForPeerLine(_httpServer, "Serving HTTP", OBKTest::peerStartMs, &error);
        // The number after "port" in the server's first line is the one it was given. Without a
        // match the row fails with the reason from waitForPeerLine().
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("port (\\d+)")).match(QString::fromUtf8(line));
        QVERIFY2(match.hasMatch(), qPrintable(error));
        _httpPort = quint16(match.captured(1).toUInt());
    }

    QString path = QStringLiteral("missing.txt");
    if (!file.isEmpty()) {
        path = file;
        // The file object ends with this block, which closes it and writes out its buffer before
        // the request is made.
        QFile out(_httpRoot.filePath(file));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
    }

    // Created before the check so that it sees each message the check may cause.
    AppMessageRecorder recorder;
    VersionFilePlugin plugin;
    plugin.versionFileUrl = QStringLiteral("http://127.0.0.1:%1/%2").arg(_httpPort).arg(path);
    Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    vehicle.setFirmwareVersion(4, 5, 1, FIRMWARE_VERSION_TYPE(versionType));

    // Ties in with the "no match" row, the only one with this word in its content. The warning
    // must be announced before the check starts.
    if (content.contains("nothing")) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unable to parse version info from file")));
    }
    plugin.checkIfIsLatestStable(&vehicle);
    // The download is a child of the vehicle and already there when the call returns.
    QVERIFY(!vehicle.findChildren<OBKFileDownload *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    // Keeps the event loop running until the download object is gone, which marks the end of the
    // check; up to 30 seconds are allowed as this is real time. Looking at the messages earlier
    // would let a silent row pass before the answer came.
    QTRY_VERIFY_WITH_TIMEOUT(vehicle.findChildren<OBKFileDownload *>(QString(), Qt::FindDirectChildrenOnly).isEmpty(), 30000);

    // Compares the whole list, so an extra message fails the row too.
    QCOMPARE(recorder.texts(), message.isEmpty() ? QStringList() : QStringList{message});
}

namespace {

using GuidedAction = std::function<void(FirmwarePlugin &, Vehicle *)>;

// One table for the data function and the test, which therefore agree on the index. It is built on
// first use and lives until the program ends, so references and names from it stay valid. The
// entry for guidedModeGotoLocation also expects false as its result; a QVERIFY there leaves only
// the lambda, yet still marks the test as failed.
const QList<QPair<const char *, GuidedAction>> &guidedActions()
{
    static const QList<QPair<const char *, GuidedAction>> actions = {
        {"setGuidedMode", [](FirmwarePlugin &p, Vehicle *v) { p.setGuidedMode(v, true); }},
        {"pauseVehicle", [](FirmwarePlugin &p, Vehicle *v) { p.pauseVehicle(v); }},
        {"guidedModeRTL", [](FirmwarePlugin &p, Vehicle *v) { p.guidedModeRTL(v, false); }},
        {"guidedModeLand", [](FirmwarePlugin &p, Vehicle *v) { p.guidedModeLand(v); }},
        {"guidedModeTakeoff", [](FirmwarePlugin &p, Vehicle *v) { p.guidedModeTakeoff(v, 10); }},
        {"guidedModeChangeHeading", [](FirmwarePlugin &p, Vehicle *v) { p.guidedModeChangeHeading(v, {}); }},
        {"startTakeoff", [](FirmwarePlugin &p, Vehicle *v) { p.startTakeoff(v); }},
        {"startMission", [](FirmwarePlugin &p, Vehicle *v) { p.startMission(v); }},
        {"guidedModeGotoLocation", [](FirmwarePlugin &p, Vehicle *v) { QVERIFY(!p.guidedModeGotoLocation(v, {}, 0)); }},
        {"guidedModeChangeAltitude", [](FirmwarePlugin &p, Vehicle *v) { p.guidedModeChangeAltitude(v, 5, true); }},
        {"guidedModeChangeGroundSpeedMetersSecond",
         [](FirmwarePlugin &p, Vehicle *v) { p.guidedModeChangeGroundSpeedMetersSecond(v, 3); }},
        {"guidedModeChangeEquivalentAirspeedMetersSecond",
         [](FirmwarePlugin &p, Vehicle *v) { p.guidedModeChangeEquivalentAirspeedMetersSecond(v, 12); }},
    };
    return actions;
}

} // namespace

void FirmwarePluginTest::guidedActionsNotSupported_data()
{
    QTest::addColumn<int>("action");
    // The row carries an index, as a std::function is not a type that a test column can hold
    // without being registered.
    for (int i = 0; i < guidedActions().size(); ++i) {
        QTest::newRow(guidedActions().at(i).first) << i;
    }
}

void FirmwarePluginTest::guidedActionsNotSupported()
{
    QFETCH(int, action);

    AppMessageRecorder recorder;
    FirmwarePlugin plugin;
    Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    guidedActions().at(action).second(plugin, &vehicle);
    // Exactly one message: an action that calls another unsupported one must not report twice.
    QCOMPARE(recorder.texts(), QStringList{QStringLiteral("Guided mode not supported by Vehicle.")});
    // The refusal is told to the user only; the vehicle is sent nothing.
    QVERIFY(vehicle.sentCommands().isEmpty());
}

// Separates what the plug-in makes for each vehicle from what it shares between them. The camera
// manager, autotune and autopilot objects have the vehicle as parent and are deleted with it, so
// the plug-in, which serves many vehicles, must not keep using them afterwards.
void FirmwarePluginTest::perVehicleObjects()
{
    FirmwarePlugin plugin;
    Vehicle first(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);
    Vehicle second(MAV_AUTOPILOT_GENERIC, MAV_TYPE_GENERIC);

    // Objects made for a vehicle belong to it.
    QCOMPARE(plugin.autopilotPlugin(&first)->parent(), static_cast<QObject *>(&first));
    QCOMPARE(plugin.createCameraManager(&first)->parent(), static_cast<QObject *>(&first));
    QCOMPARE(plugin.createAutotune(&first)->parent(), static_cast<QObject *>(&first));

    // One indicator list, built once, for every vehicle.
    const QVariantList &indicators = plugin.toolIndicators(&first);
    // The count and both ends are fixed here, so adding an indicator or moving the outer ones
    // needs a change in this test.
    QCOMPARE(indicators.size(), 9);
    QCOMPARE(indicators.first().toUrl(), QUrl(QStringLiteral("qrc:/qml/Orbisk/Toolbar/VehicleGPSIndicator.qml")));
    QCOMPARE(indicators.last().toUrl(), QUrl(QStringLiteral("qrc:/qml/Orbisk/Toolbar/MultiVehicleSelector.qml")));
    // Compares addresses and not contents: both vehicles get the same list object, and the
    // reference taken for the first stays good after the second call.
    QCOMPARE(&plugin.toolIndicators(&second), &indicators);
    QCOMPARE(plugin.toolIndicators(&second).size(), 9);
}

OBK_REGISTER_TEST(FirmwarePluginTest);
#include "FirmwarePluginTest.moc"
