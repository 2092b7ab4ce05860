import QtQuick

import OBK
import Orbisk
import Orbisk.Controls

// PX4's PID tuning page for copters.
SetupPage {
    id: root
    objectName: "px4TuningCopter"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent
        PX4TuningComponentCopterAll {
            width: root.availableWidth
            height: root.availableHeight
            availableWidth: root.availableWidth
            availableHeight: root.availableHeight
        }
    }
}
