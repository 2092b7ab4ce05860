#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QPointF>

class ParameterPeer;

// Motor identification on the scripted PX4 quad (four rotors 0.25 m out, x forward, y right), as
// the vehicle sees it; shared by the model test and the window test.
namespace MotorIdentificationChecks {

// The actuator tests (MAV_CMD_ACTUATOR_TEST, 310) the vehicle received so far.
QList<QJsonObject> testCommands(ParameterPeer &peer);

// Where the square geometry image of `side` pixels draws the rotor at (x, y) metres: the layout
// keeps 25 px for the axis sign, the disc takes 0.31 of what is left and the rotors' 0.5 m spread
// fills the rest.
QPointF motorCentre(double side, double x, double y);

// Right after the operator started identification: nothing for 900 ms of the test clock, then,
// within 200 ms more, one spin of motor 1 (output function 101) at 15 % for half a second.
// Records a failure of the current test otherwise (see QTest::currentTestFailed()).
void checkFirstSpin(ParameterPeer &peer);

} // namespace MotorIdentificationChecks
