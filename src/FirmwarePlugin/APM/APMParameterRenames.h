#pragma once

#include "FirmwarePlugin/FirmwarePlugin.h"

// The parameter renames of ArduPilot 4.7 (and Plane 4.5), per vehicle kind: the
// name this program uses -> the name older firmware knows. The parameter
// manager applies them to vehicles reporting an older version.
namespace APMParameterRenames {

const FirmwarePlugin::remapParamNameMajorVersionMap_t &copter();
const FirmwarePlugin::remapParamNameMajorVersionMap_t &plane();
const FirmwarePlugin::remapParamNameMajorVersionMap_t &rover();
const FirmwarePlugin::remapParamNameMajorVersionMap_t &sub();

// The newest minor version with renames: 7 for major 4, -1 otherwise (every kind).
int highestMinorVersion(int majorVersion);

} // namespace APMParameterRenames
