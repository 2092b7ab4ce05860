import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Derives a battery's amps-per-volt factor from a current meter reading and the vehicle's own.
OBKPopupDialog {
    id: root
    objectName: "apmCalcAmpsPerVoltDialog"
    title: qsTr("Calculate Amps per Volt")
    buttons: Dialog.Close

    property var ampsPerVoltFact: null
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
    readonly property real _vehicleCurrent: _battery ? _battery.current.rawValue : 0

    ColumnLayout {
        spacing: ScreenTools.defaultFontPixelHeight / 2

        OBKLabel {
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 50
            wrapMode: Text.WordWrap
            text: qsTr("Measure current draw using an external current meter and enter the value below. Click Calculate to set the new amps per volt value.")
        }
        RowLayout {
            OBKLabel { text: qsTr("Measured current:") }
            OBKTextField { id: _measured; objectName: "measuredCurrentField" }
        }
        OBKLabel {
            text: root._vehicleCurrent > 0 ? qsTr("Vehicle current:") + " " + root._vehicleCurrent.toFixed(2)
                                           : qsTr("Vehicle current telemetry is not available. Connect to a vehicle drawing current to enable automatic calculation.")
            wrapMode: Text.WordWrap
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 50
        }
        OBKButton {
            objectName: "calculateButton"
            text: qsTr("Calculate And Set")
            enabled: root._vehicleCurrent > 0 && !!root.ampsPerVoltFact
            onClicked: {
                const measured = parseFloat(_measured.text)
                if (!isFinite(measured) || measured === 0) {
                    return
                }
                const value = measured * root.ampsPerVoltFact.rawValue / root._vehicleCurrent
                if (isFinite(value) && value > 0) {
                    root.ampsPerVoltFact.rawValue = value
                }
            }
        }
    }
}
