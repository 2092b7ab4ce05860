/*
 * Matches the type text exactly, including case: "motor" gives Motor, but "Motor" or empty text
 * gives Other.
 */
#include "ActuatorGeometry.h"

ActuatorGeometry::Kind ActuatorGeometry::kindFromText(const QString &text)
{
    if (text == QLatin1String("motor")) {
        return Kind::Motor;
    }
    if (text == QLatin1String("servo")) {
        return Kind::Servo;
    }
    return Kind::Other;
}
