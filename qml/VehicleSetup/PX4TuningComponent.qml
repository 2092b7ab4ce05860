import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// PX4's tuning tabs: one tab per controller, the selected tab's tuning page below.
ColumnLayout {
    id: root
    spacing: ScreenTools.defaultFontPixelHeight / 2

    property real availableWidth: width
    property real availableHeight: height
    // Each entry: { buttonText, tuningPage }.
    property var model: []

    OBKTabBar {
        id: _bar
        Layout.fillWidth: true
        Repeater {
            model: root.model
            OBKTabButton {
                required property var modelData
                objectName: "pidTuning_tab_" + modelData.buttonText.replace(/ /g, "")
                text: modelData.buttonText
            }
        }
    }

    Loader {
        id: _loader
        Layout.fillWidth: true
        Layout.fillHeight: true
        source: root.model.length > _bar.currentIndex && _bar.currentIndex >= 0 ? root.model[_bar.currentIndex].tuningPage : ""
        onLoaded: {
            item.useAutoTuning = true
            item.availableWidth = Qt.binding(() => root.availableWidth)
            item.availableHeight = Qt.binding(() => root.availableHeight - _bar.height)
        }
    }
}
