import QtQuick

import OBK
import Orbisk
import Orbisk.Controls

// PX4's PID tuning page for VTOL vehicles: the multirotor tabs inside a tab.
PX4TuningComponent {
    model: [
        { buttonText: qsTr("Multirotor"), tuningPage: "PX4TuningComponentCopterAll.qml" }
    ]
}
