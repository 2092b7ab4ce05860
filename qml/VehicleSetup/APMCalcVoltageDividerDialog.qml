import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Derives a battery's voltage multiplier from a voltmeter reading and the vehicle's own.
OBKPopupDialog {
    id: root
    objectName: "apmCalcVoltageDividerDialog"
    title: qsTr("Calculate Voltage Multiplier")
    buttons: Dialog.Close

    property var multiplierFact: null
    property int batteryIndex: 0

    readonly property var _vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null
    readonly property var _battery: {
        if (!_vehicle) {
            return null
        }
        for (let i = 0; i < _vehicle.batteries.count; i++) {
            const group = _vehicle.batteries.get(i)
            if (group && group.id && group.id.rawValue === batteryIndex) {
                return group
            }
        }
        return null
    }
    readonly property real _vehicleVoltage: _battery ? _battery.voltage.rawValue : 0

    ColumnLayout {
        spacing: ScreenTools.defaultFontPixelHeight / 2

        OBKLabel {
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 50
            wrapMode: Text.WordWrap
            text: qsTr("Measure battery voltage using an external voltmeter and enter the value below. Click Calculate to set the new adjusted voltage multiplier.")
        }
        RowLayout {
            OBKLabel { text: qsTr("Measured voltage:") }
            OBKTextField { id: _measured; objectName: "measuredVoltageField" }
        }
        OBKLabel {
            text: root._vehicleVoltage > 0 ? qsTr("Vehicle voltage:") + " " + root._vehicleVoltage.toFixed(2)
                                           : qsTr("Vehicle voltage telemetry is not available. Connect to a vehicle with a powered battery to enable automatic calculation.")
            wrapMode: Text.WordWrap
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 50
        }
        OBKButton {
            objectName: "calculateButton"
            text: qsTr("Calculate And Set")
            enabled: root._vehicleVoltage > 0 && !!root.multiplierFact
            onClicked: {
                const measured = parseFloat(_measured.text)
                if (!isFinite(measured) || measured === 0) {
                    return
                }
                const value = measured * root.multiplierFact.rawValue / root._vehicleVoltage
                if (isFinite(value) && value > 0) {
                    root.multiplierFact.rawValue = value
                }
            }
        }
    }
}
