#pragma once

#include <QtGui/QVector3D>
#include <QtCore/QString>

// One actuator as the vehicle image draws it.
struct ActuatorGeometry
{
    enum class Kind { Motor = 0, Servo = 1, Other = 2 };
    enum class Spin { SpinUnknown = 0, SpinClockwise = 1, SpinCounterClockwise = 2 };

    static Kind kindFromText(const QString &text);

    Kind kind = Kind::Other;
    // Zero-based within its actuator type, across all groups of that type.
    int number = 0;
    int labelOffset = 0;
    // Body frame: x forward, y right, z down.
    QVector3D position;
    Spin spin = Spin::SpinUnknown;
    bool highlighted = false;
};
