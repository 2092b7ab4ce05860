import QtQuick

import OBK
import Orbisk
import Orbisk.Controls

// PX4's PID tuning page for spacecrafts.
SetupPage {
    id: root
    objectName: "px4TuningSpacecraft"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent
        PX4TuningComponentSpacecraftAll {
            width: root.availableWidth
            height: root.availableHeight
            availableWidth: root.availableWidth
            availableHeight: root.availableHeight
        }
    }
}
