import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Recording the PX4 vehicle's streamed log: start and stop by hand, or with arming.
ColumnLayout {
    id: root

    property var logManager: null

    spacing: ScreenTools.defaultFontPixelHeight * 0.5

    OBKCheckBox {
        objectName: "autoStartBox"
        text: qsTr("Enable automatic logging (start on arming, stop on disarming)")
        checked: root.logManager ? root.logManager.enableAutoStart : false
        onClicked: root.logManager.enableAutoStart = checked
    }

    RowLayout {
        spacing: ScreenTools.defaultFontPixelWidth

        OBKButton {
            objectName: "startButton"
            text: qsTr("Start Logging")
            enabled: root.logManager ? !root.logManager.logRunning && root.logManager.canStartLog : false
            onClicked: root.logManager.startLogging()
        }
        OBKButton {
            objectName: "stopButton"
            text: qsTr("Stop Logging")
            enabled: root.logManager ? root.logManager.logRunning : false
            onClicked: root.logManager.stopLogging()
        }
        OBKLabel {
            objectName: "loggingLabel"
            visible: root.logManager ? root.logManager.logRunning : false
            text: qsTr("Logging")
        }
    }
}
