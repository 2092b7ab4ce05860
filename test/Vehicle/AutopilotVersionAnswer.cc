#include "AutopilotVersionAnswer.h"

#include "FirmwarePlugin/APM/APMFirmwarePlugin.h"
#include "FirmwarePlugin/APM/APMOfflineParamsHeader.h"
#include "FirmwarePlugin/PX4/PX4FirmwarePlugin.h"
#include "MAVLink/OBKMAVLink.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>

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

// The AUTOPILOT_VERSION fields a PX4 autopilot sends: its release; in flight_custom_version, as one
// little-endian number, its git revision's first five bytes above its vendor version (major,
// minor, patch in bytes 2, 1, 0: 0.0.0 for a build of the project's own); and PX4's capabilities
// less terrain, which the scripted vehicle does not serve.
static QJsonObject px4Version()
{
    constexpr quint32 version = quint32(OBKTest::kPx4Release.major) << 24 | quint32(OBKTest::kPx4Release.minor) << 16 |
                                quint32(OBKTest::kPx4Release.patch) << 8 | FIRMWARE_VERSION_TYPE_OFFICIAL;
    constexpr quint64 custom = 0x5b6e3a1c9d000000ULL;
    QJsonArray customBytes;
    for (int i = 0; i < 8; ++i) {
        customBytes.append(int((custom >> (8 * i)) & 0xFF));
    }
    constexpr quint64 capabilities =
        MAV_PROTOCOL_CAPABILITY_MISSION_FLOAT | MAV_PROTOCOL_CAPABILITY_PARAM_ENCODE_BYTEWISE |
        MAV_PROTOCOL_CAPABILITY_MISSION_INT | MAV_PROTOCOL_CAPABILITY_COMMAND_INT | MAV_PROTOCOL_CAPABILITY_FTP |
        MAV_PROTOCOL_CAPABILITY_SET_ATTITUDE_TARGET | MAV_PROTOCOL_CAPABILITY_SET_POSITION_TARGET_LOCAL_NED |
        MAV_PROTOCOL_CAPABILITY_MAVLINK2 | MAV_PROTOCOL_CAPABILITY_MISSION_FENCE | MAV_PROTOCOL_CAPABILITY_MISSION_RALLY;
    return {{"flight_sw_version", qint64(version)},
            {"middleware_sw_version", qint64(version)},
            {"flight_custom_version", customBytes},
            {"capabilities", QString::number(capabilities)}};
}

QJsonObject OBKTest::autopilotVersionAnswer(int autopilot, const QString &paramsFile)
{
    if (autopilot == MAV_AUTOPILOT_PX4) {
        return px4Version();
    }
    if (autopilot == MAV_AUTOPILOT_ARDUPILOTMEGA && !paramsFile.isEmpty()) {
        return arduPilotVersion(paramsFile);
    }
    return {};
}

void OBKTest::keepReleaseChecksLocal()
{
    const QString noReleases = QDir::temp().filePath(QStringLiteral("no-release-list"));
    if (qEnvironmentVariableIsEmpty(PX4FirmwarePlugin::releasesUrlVariable)) {
        qputenv(PX4FirmwarePlugin::releasesUrlVariable, noReleases.toUtf8());
    }
    if (APMFirmwarePlugin::latestVersionBaseUrl().startsWith(QLatin1String("https:"))) {
        APMFirmwarePlugin::setLatestVersionBaseUrl(noReleases);
    }
}
