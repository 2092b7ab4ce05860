import QtQuick

import OBK
import Orbisk
import Orbisk.Controls

// The copter tuning tabs.
PX4TuningComponent {
    model: [
        { buttonText: qsTr("Rate Controller"), tuningPage: "PX4TuningComponentCopterRate.qml" },
        { buttonText: qsTr("Attitude Controller"), tuningPage: "PX4TuningComponentCopterAttitude.qml" },
        { buttonText: qsTr("Velocity Controller"), tuningPage: "PX4TuningComponentCopterVelocity.qml" },
        { buttonText: qsTr("Position Controller"), tuningPage: "PX4TuningComponentCopterPosition.qml" }
    ]
}
