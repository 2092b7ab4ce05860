import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The expanded battery indicator of a PX4 vehicle: one block per battery the vehicle reports,
// with charge, voltage, current, consumption, time left and temperature.
ToolIndicatorPage {
    id: root

    // The vehicle shown; the toolbar hands in the active one.
    property var vehicle: null

    readonly property var _batteries: vehicle ? vehicle.batteries : null

    contentComponent: Component {
        ColumnLayout {
            id: column
            objectName: "batteryColumn"
            spacing: ScreenTools.defaultFontPixelHeight / 2

            OBKLabel {
                objectName: "noBatteryLabel"
                visible: !root._batteries || root._batteries.count === 0
                text: qsTr("No battery reported")
            }

            Repeater {
                model: root._batteries

                GridLayout {
                    required property var object
                    required property int index

                    columns: 2
                    columnSpacing: ScreenTools.defaultFontPixelWidth
                    rowSpacing: 0

                    OBKLabel {
                        Layout.columnSpan: 2
                        font.bold: true
                        text: root._batteries.count > 1 ? qsTr("Battery %1").arg(index + 1) : qsTr("Battery")
                    }
                    OBKLabel { text: qsTr("Remaining") }
                    OBKLabel { text: object.percentRemaining.valueString + " " + object.percentRemaining.units }
                    OBKLabel { text: qsTr("Voltage") }
                    OBKLabel { text: object.voltage.valueString + " " + object.voltage.units }
                    OBKLabel { text: qsTr("Current") }
                    OBKLabel { text: object.current.valueString + " " + object.current.units }
                    OBKLabel { text: qsTr("Consumed") }
                    OBKLabel { text: object.mahConsumed.valueString + " " + object.mahConsumed.units }
                    OBKLabel { text: qsTr("Time left") }
                    OBKLabel { text: object.timeRemainingStr.valueString }
                    OBKLabel { text: qsTr("Temperature") }
                    OBKLabel { text: object.temperature.valueString + " " + object.temperature.units }
                }
            }
        }
    }
}
