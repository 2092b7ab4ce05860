import QtQuick

import OBK
import Orbisk
import Orbisk.Controls

// The spacecraft tuning tabs.
PX4TuningComponent {
    model: [
        { buttonText: qsTr("Rate Controller"), tuningPage: "PX4TuningComponentSpacecraftRate.qml" },
        { buttonText: qsTr("Attitude Controller"), tuningPage: "PX4TuningComponentSpacecraftAttitude.qml" },
        { buttonText: qsTr("Velocity Controller"), tuningPage: "PX4TuningComponentSpacecraftVelocity.qml" },
        { buttonText: qsTr("Position Controller"), tuningPage: "PX4TuningComponentSpacecraftPosition.qml" }
    ]
}
