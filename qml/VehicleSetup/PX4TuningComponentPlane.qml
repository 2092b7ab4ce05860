import QtQuick

import OBK
import Orbisk
import Orbisk.Controls

// PX4's PID tuning page for planes.
SetupPage {
    id: root
    objectName: "px4TuningPlane"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent
        PX4TuningComponentPlaneAll {
            width: root.availableWidth
            height: root.availableHeight
            availableWidth: root.availableWidth
            availableHeight: root.availableHeight
        }
    }
}
