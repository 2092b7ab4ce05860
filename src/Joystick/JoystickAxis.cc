/*
 * Turns raw device axis readings into stick values and RC pulse widths, and maps stick positions
 * to functions by transmitter mode. A reading is first scaled by its calibration in
 * normalizeAxisValue, which axisValueToRcPwm builds on; the shaping functions take a value that is
 * already normalized. Nothing here keeps state, so results depend on the arguments alone.
 */
#include "JoystickAxis.h"

#include <algorithm>
#include <cmath>

namespace JoystickAxis {

QString axisFunctionToString(AxisFunction_t function)
{
    switch (function) {
    case rollFunction:
        return QStringLiteral("Roll");
    case pitchFunction:
        return QStringLiteral("Pitch");
    case yawFunction:
        return QStringLiteral("Yaw");
    case throttleFunction:
        return QStringLiteral("Throttle");
    case pitchExtensionFunction:
        return QStringLiteral("Pitch Extension");
    case rollExtensionFunction:
        return QStringLiteral("Roll Extension");
    case additionalAxis1Function:
    case additionalAxis2Function:
    case additionalAxis3Function:
    case additionalAxis4Function:
    case additionalAxis5Function:
    case additionalAxis6Function:
        // Numbered by distance from the first additional axis, so the six enumerators must stay
        // consecutive: additionalAxis3Function gives 8 - 6 + 1 = 3.
        return QStringLiteral("Additional Axis %1").arg(int(function) - int(additionalAxis1Function) + 1);
    case maxAxisFunction:
        break;
    }
    return QStringLiteral("Unassigned");
}

AxisFunction_t axisFunctionFromStickFunction(int32_t stickFunction)
{
    return AxisFunction_t(stickFunction);
}

float normalizeAxisValue(int32_t value, const AxisCalibration_t &calibration, bool withDeadband)
{
    int32_t direction = 1;
    int32_t offset = 0;
    int32_t range = 0;
    // A center on an end stop marks a one-sided axis; a reading beyond that stop counts as offset
    // 0.
    if (calibration.center == calibration.min) {
        offset = std::max(value - calibration.center, 0);
        range = calibration.max - calibration.center;
    } else if (calibration.center == calibration.max) {
        direction = -1;
        offset = std::max(calibration.center - value, 0);
        range = calibration.center - calibration.min;
    } else if (value > calibration.center) {
        offset = value - calibration.center;
        range = calibration.max - calibration.center;
    } else {
        direction = -1;
        offset = calibration.center - value;
        range = calibration.center - calibration.min;
    }
    // Guards the division below against an empty or inverted calibration.
    if (range <= 0) {
        return 0.0F;
    }
    if (withDeadband) {
        if (offset <= calibration.deadband) {
            return 0.0F;
        }
        // Taking the deadband off both numbers makes the output start from 0 at its edge and still
        // reach full scale: center 0, max 1000, deadband 100 and value 550 give 450 / 900 = 0.5.
        offset -= calibration.deadband;
        range -= calibration.deadband;
        if (range <= 0) {
            return 0.0F;
        }
    }
    float result = float(offset) / float(range) * float(direction);
    if (calibration.reversed) {
        result = -result;
    }
    // Readings past the calibrated ends would otherwise exceed full scale.
    return std::clamp(result, -1.0F, 1.0F);
}

uint16_t axisValueToRcPwm(int32_t value, const AxisCalibration_t &calibration, bool withDeadband)
{
    const float normalized = normalizeAxisValue(value, calibration, withDeadband);
    const bool oneSided = calibration.center == calibration.min || calibration.center == calibration.max;
    // A normalized 0.5 becomes 1500 on a one-sided axis and 1750 on a centered one.
    const float pwm = oneSided ? std::clamp(normalized, 0.0F, 1.0F) * 1000.0F + 1000.0F
                               : std::clamp(normalized, -1.0F, 1.0F) * 500.0F + 1500.0F;
    return uint16_t(std::lround(std::clamp(pwm, 1000.0F, 2000.0F)));
}

float circleCorrection(float value)
{
    constexpr float quarterPi = 0.7853982F;
    // Equals x / sqrt(1 - x * x): 0.5 gives about 0.577, and full output is reached near 0.707.
    // The inner clamp keeps asin away from 1, where tan blows up.
    return std::clamp(std::tan(std::asin(std::clamp(value, -quarterPi, quarterPi))), -1.0F, 1.0F);
}

float exponential(float value, double exponentialPct)
{
    const float p = float(exponentialPct / 100.0);
    // Blends linear with cubic, softening the middle while 0 and both ends stay put: at 50
    // percent, 0.5 becomes 0.3125.
    return (1.0F - p) * value + p * value * value * value;
}

int32_t sanitizedTransmitterMode(int32_t mode)
{
    return (mode >= 1 && mode <= 4) ? mode : 2;
}

AxisFunction_t stickPositionFunction(int32_t mode, int position)
{
    // Rows: modes 1 to 4; columns: stick positions 1 to 4.
    static constexpr AxisFunction_t table[4][4] = {
        {yawFunction, pitchFunction, rollFunction, throttleFunction},
        {yawFunction, throttleFunction, rollFunction, pitchFunction},
        {rollFunction, pitchFunction, yawFunction, throttleFunction},
        {rollFunction, throttleFunction, yawFunction, pitchFunction},
    };
    // An out-of-range position goes to the nearest column, unlike a bad mode, which falls back to
    // row 2.
    return table[sanitizedTransmitterMode(mode) - 1][std::clamp(position, 1, 4) - 1];
}

} // namespace JoystickAxis
