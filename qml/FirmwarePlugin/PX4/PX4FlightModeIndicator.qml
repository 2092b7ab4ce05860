import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The expanded flight-mode indicator of a PX4 vehicle: the current mode and the modes the
// vehicle offers; a click on one asks the vehicle for it.
ToolIndicatorPage {
    id: root

    // The vehicle shown; the toolbar hands in the active one.
    property var vehicle: null

    contentComponent: Component {
        ColumnLayout {
            id: column
            spacing: ScreenTools.defaultFontPixelHeight / 4

            OBKLabel {
                objectName: "currentModeLabel"
                font.bold: true
                text: root.vehicle ? qsTr("Flight mode: %1").arg(root.vehicle.flightMode) : qsTr("No vehicle")
            }

            Repeater {
                objectName: "modeRepeater"
                model: root.vehicle ? root.vehicle.flightModes : []

                Button {
                    required property string modelData

                    objectName: "mode:" + modelData
                    Layout.fillWidth: true
                    text: modelData
                    checkable: true
                    checked: root.vehicle && root.vehicle.flightMode === modelData
                    onClicked: root.vehicle.setFlightMode(modelData)
                }
            }
        }
    }
}
