import QtQuick

// ArduPilot's motor test: the common page with lettered motors.
MotorComponent {
    userLetterMotorIndices: true
}
