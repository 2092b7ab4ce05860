import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Derives a battery's voltage divider from a voltmeter reading and the vehicle's own.
OBKPopupDialog {
    id: root
    objectName: "px4CalcVoltageDividerDialog"
    title: qsTr("Calculate Voltage Divider")
    buttons: Dialog.Close

    property var dividerFact: null
    // 1-based, as in the parameter names.
    property int batteryIndex: 1

    readonly property var _vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null
    readonly property var _battery: {
        if (!_vehicle) {
            return null
        }
        for (let i = 0; i < _vehicle.batteries.count; i++) {
            const group = _vehicle.batteries.get(i)
            if (group && group.id && group.id.rawValue === batteryIndex - 1) {
                return group
            }
        }
        return null
    }
    readonly property real _reading: _battery ? _battery.voltage.rawValue : 0

    ColumnLayout {
        spacing: ScreenTools.defaultFontPixelHeight / 2

        OBKLabel {
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 50
            wrapMode: Text.WordWrap
            text: qsTr("Measure battery voltage using an external voltmeter and enter the value below. Click Calculate to set the new voltage multiplier.")
        }
        GridLayout {
            columns: 2
            OBKLabel { text: qsTr("Measured voltage:") }
            OBKTextField { id: _measured; objectName: "measuredField" }
            OBKLabel { text: qsTr("Vehicle voltage:") }
            OBKLabel { objectName: "readingLabel"; text: root._reading.toFixed(2) }
            OBKLabel { text: qsTr("Voltage divider:") }
            OBKLabel { text: root.dividerFact ? root.dividerFact.valueString : "" }
        }
        OBKButton {
            objectName: "calculateButton"
            text: qsTr("Calculate")
            // A reading of 0 or less would give infinity or a negative value.
            enabled: root._reading > 0 && !!root.dividerFact
            onClicked: {
                const measured = parseFloat(_measured.text)
                if (!isFinite(measured) || measured === 0) {
                    return
                }
                const value = measured * root.dividerFact.rawValue / root._reading
                if (isFinite(value) && value > 0) {
                    root.dividerFact.rawValue = value
                }
            }
        }
    }
}
