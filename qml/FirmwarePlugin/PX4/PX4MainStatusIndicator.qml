import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The expanded main status of a PX4 vehicle: armed or not, whether it is ready to fly, the
// sensors' health and the last pre-arm complaint.
ToolIndicatorPage {
    id: root

    // The vehicle shown; the toolbar hands in the active one.
    property var vehicle: null

    readonly property string _readiness: {
        if (!vehicle) {
            return qsTr("Disconnected")
        }
        if (vehicle.armed) {
            return vehicle.flying ? qsTr("Flying") : qsTr("Armed")
        }
        if (vehicle.readyToFlyAvailable) {
            return vehicle.readyToFly ? qsTr("Ready To Fly") : qsTr("Not Ready")
        }
        return vehicle.allSensorsHealthy ? qsTr("Ready To Fly") : qsTr("Not Ready")
    }

    contentComponent: Component {
        GridLayout {
            id: grid
            columns: 2
            columnSpacing: ScreenTools.defaultFontPixelWidth

            OBKLabel {
                objectName: "readinessLabel"
                Layout.columnSpan: 2
                font.bold: true
                text: root._readiness
            }
            OBKLabel { text: qsTr("Armed") }
            OBKLabel { objectName: "armedLabel"; text: root.vehicle && root.vehicle.armed ? qsTr("Yes") : qsTr("No") }
            OBKLabel { text: qsTr("Sensors") }
            OBKLabel {
                text: root.vehicle && root.vehicle.allSensorsHealthy ? qsTr("Healthy") : qsTr("Check sensors")
            }
            OBKLabel {
                Layout.columnSpan: 2
                visible: text !== ""
                text: root.vehicle ? root.vehicle.prearmError : ""
            }
        }
    }
}
