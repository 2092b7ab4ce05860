#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace OBKTest {

// The release the scripted PX4 vehicle reports: that of the PX4 parameter set it serves.
struct Release
{
    int major;
    int minor;
    int patch;
};
inline constexpr Release kPx4Release{1, 15, 0};

// The AUTOPILOT_VERSION fields (the scripted vehicle's "autopilotVersion") a real autopilot of
// that MAV_AUTOPILOT sends: PX4 its release, ArduPilot the version of the offline-editing
// parameter file `paramsFile` it serves. Empty for other autopilots, or when the file names none.
QJsonObject autopilotVersionAnswer(int autopilot, const QString &paramsFile);

// A vehicle that reports an official release makes the program look for a newer one: pointed at a
// release list that is not there, so that no test reaches past this machine.
void keepReleaseChecksLocal();

} // namespace OBKTest
