import QtQuick

import OBK
import Orbisk
import Orbisk.Controls

// The plane tuning tabs.
PX4TuningComponent {
    model: [
        { buttonText: qsTr("Rate Controller"), tuningPage: "PX4TuningComponentPlaneRate.qml" },
        { buttonText: qsTr("Attitude Controller"), tuningPage: "PX4TuningComponentPlaneAttitude.qml" }
    ]
}
