#pragma once

#include <QtCore/QString>

#include <cstdint>

// What a device axis drives. The first four are held in the current transmitter mode's terms and
// stored in mode 2 terms.
enum AxisFunction_t : int32_t {
    rollFunction = 0,
    pitchFunction,
    yawFunction,
    throttleFunction,
    pitchExtensionFunction,
    rollExtensionFunction,
    additionalAxis1Function,
    additionalAxis2Function,
    additionalAxis3Function,
    additionalAxis4Function,
    additionalAxis5Function,
    additionalAxis6Function,
    maxAxisFunction
};

// Calibration of one device axis, in the device's signed 16-bit range.
struct AxisCalibration_t
{
    int32_t min = -32768;
    int32_t max = 32767;
    int32_t center = 0;
    int32_t deadband = 0;
    bool reversed = false;

    bool operator==(const AxisCalibration_t &other) const = default;
};

inline constexpr int32_t kJoystickAxisNotAssigned = -1;

// The axis arithmetic of the polling thread: pure functions, no state.
namespace JoystickAxis {

QString axisFunctionToString(AxisFunction_t function);
AxisFunction_t axisFunctionFromStickFunction(int32_t stickFunction);

// In [-1, 1]; 0 inside the deadband and for a degenerate range.
float normalizeAxisValue(int32_t value, const AxisCalibration_t &calibration, bool withDeadband);
// In [1000, 2000]; a one-sided axis spans the whole range.
uint16_t axisValueToRcPwm(int32_t value, const AxisCalibration_t &calibration, bool withDeadband);

// The stick shaping steps of the axis pipeline.
float circleCorrection(float value);
float exponential(float value, double exponentialPct);

// A transmitter mode outside 1..4 counts as mode 2: the setting has no limits in its metadata.
int32_t sanitizedTransmitterMode(int32_t mode);
// The function of stick position 1..4 in the given mode.
AxisFunction_t stickPositionFunction(int32_t mode, int position);

} // namespace JoystickAxis
