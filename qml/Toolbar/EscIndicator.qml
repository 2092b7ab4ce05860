import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The vehicle's ESCs once they report: red while any reports a failure; its page gives each
// ESC's speed, voltage, current and temperature.
ToolBarIndicator {
    id: control

    property var vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null

    readonly property var _escs: vehicle ? vehicle.escs : null
    readonly property int _count: _escs ? _escs.count : 0
    readonly property bool _failing: {
        for (let i = 0; i < _count; i++) {
            if (Number(_escs.get(i).failureFlags.rawValue) !== 0) {
                return true
            }
        }
        return false
    }

    objectName: "escIndicator"
    visible: _count > 0
    iconSource: "/qmlimages/Esc.svg"
    iconColor: _failing ? _escPalette.colorRed : _escPalette.text
    valueText: _failing ? qsTr("Failure") : ""
    valueColor: iconColor
    pageComponent: _pageComponent

    OBKPalette { id: _escPalette }

    Component {
        id: _pageComponent

        ToolIndicatorPage {
            contentComponent: Component {
                ColumnLayout {
                    spacing: ScreenTools.defaultFontPixelHeight / 2

                    Repeater {
                        model: control._escs

                        SettingsGroupLayout {
                            required property var object
                            Layout.fillWidth: true
                            heading: qsTr("ESC %1").arg(object.id.rawValue)

                            VehicleSummaryRow {
                                Layout.fillWidth: true
                                labelText: qsTr("RPM")
                                valueText: object.rpm.valueString
                            }
                            VehicleSummaryRow {
                                Layout.fillWidth: true
                                labelText: qsTr("Voltage")
                                valueText: object.voltage.valueString + " " + object.voltage.units
                            }
                            VehicleSummaryRow {
                                Layout.fillWidth: true
                                labelText: qsTr("Current")
                                valueText: object.current.valueString + " " + object.current.units
                            }
                            VehicleSummaryRow {
                                Layout.fillWidth: true
                                labelText: qsTr("Temperature")
                                valueText: object.temperature.valueString + " " + object.temperature.units
                            }
                            VehicleSummaryRow {
                                Layout.fillWidth: true
                                labelText: qsTr("Failures")
                                valueText: Number(object.failureFlags.rawValue) === 0 ? qsTr("None")
                                                                                      : object.failureFlags.valueString
                                valueColor: Number(object.failureFlags.rawValue) === 0 ? "transparent" : _escPalette.colorRed
                            }
                        }
                    }
                }
            }
        }
    }
}
