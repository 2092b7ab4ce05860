#include "MainWindowVehicleTest.h"

#include "FirmwarePlugin/APM/APMOfflineParamsHeader.h"
#include "MAVLink/OBKMAVLink.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QJsonArray>
#include <QtTest/QTest>

// The AUTOPILOT_VERSION fields an ArduPilot vehicle serving the offline-editing parameter file
// `paramsFile` sends: the version and git revision of its header, and ArduPilot's capabilities less
// parameter transfer by file and terrain, which the scripted vehicle does not serve. Empty when
// the header names no version.
static QJsonObject arduPilotVersion(const QString &paramsFile)
{
    const APMOfflineParamsHeader header = APMOfflineParamsHeader::read(paramsFile);
    if (header.version.isNull()) {
        return {};
    }
    const quint32 version = quint32(header.version.majorVersion()) << 24 | quint32(header.version.minorVersion()) << 16 |
                            quint32(header.version.microVersion()) << 8 | quint32(header.versionType);
    // ArduPilot sends the first eight characters of its git revision as text.
    QJsonArray revision;
    const QByteArray text = header.gitRevision.toLatin1().leftJustified(8, '\0', true);
    for (const char c : text) {
        revision.append(int(c));
    }
    constexpr quint64 capabilities =
        MAV_PROTOCOL_CAPABILITY_MISSION_FLOAT | MAV_PROTOCOL_CAPABILITY_PARAM_FLOAT | MAV_PROTOCOL_CAPABILITY_MISSION_INT |
        MAV_PROTOCOL_CAPABILITY_COMMAND_INT | MAV_PROTOCOL_CAPABILITY_SET_ATTITUDE_TARGET |
        MAV_PROTOCOL_CAPABILITY_SET_POSITION_TARGET_LOCAL_NED | MAV_PROTOCOL_CAPABILITY_SET_POSITION_TARGET_GLOBAL_INT |
        MAV_PROTOCOL_CAPABILITY_FLIGHT_TERMINATION | MAV_PROTOCOL_CAPABILITY_COMPASS_CALIBRATION |
        MAV_PROTOCOL_CAPABILITY_MAVLINK2 | MAV_PROTOCOL_CAPABILITY_MISSION_FENCE | MAV_PROTOCOL_CAPABILITY_MISSION_RALLY;
    return {{"flight_sw_version", qint64(version)},
            {"flight_custom_version", revision},
            {"capabilities", QString::number(capabilities)}};
}

void MainWindowVehicleTest::setUpCase()
{
    if (setUpWindowCase()) {
        _fixture = std::make_unique<VehicleCommsFixture>();
    }
}

void MainWindowVehicleTest::tearDownCase()
{
    closeWindow();
    _fixture.reset();
    _peer.reset();
}

Vehicle *MainWindowVehicleTest::startVehicle(QJsonObject config, const std::function<bool(Vehicle *)> &ready,
                                             int timeoutMs)
{
    quint16 port = 0;
    if (!_fixture->udpLink(QStringLiteral("Scripted vehicle"), false, &port)) {
        return nullptr;
    }
    config.insert(QStringLiteral("target"), QJsonObject{{"port", port}});
    // A real ArduPilot vehicle answers the program's version request, and the program picks the
    // parameter descriptions of that version (the oldest without one): the version of the
    // parameter set it serves, unless the test chose its own answer.
    const QString params = config.value(QStringLiteral("params")).toObject().value(QStringLiteral("file")).toString();
    if (config.value(QStringLiteral("autopilot")).toInt() == MAV_AUTOPILOT_ARDUPILOTMEGA &&
        !config.contains(QStringLiteral("autopilotVersion")) && !params.isEmpty()) {
        if (const QJsonObject version = arduPilotVersion(params); !version.isEmpty()) {
            config.insert(QStringLiteral("autopilotVersion"), version);
        }
    }
    _peer = std::make_unique<ScriptedVehicle>();
    QString error;
    if (!_peer->start(config, &error)) {
        qWarning() << error;
        return nullptr;
    }
    Vehicle *vehicle = _fixture->waitForVehicle(1);
    if (!vehicle || !advanceUntil([&] {
            return MultiVehicleManager::instance()->activeVehicle() == vehicle && (!ready || ready(vehicle));
        }, timeoutMs)) {
        return nullptr;
    }
    return vehicle;
}

bool MainWindowVehicleTest::advanceUntil(const std::function<bool()> &done, int timeoutMs)
{
    return QTest::qWaitFor([&] {
        _fixture->clock.advance(MultiVehicleManager::kPhaseDelayMsecs);
        return done();
    }, timeoutMs);
}
