import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Derives a battery's amps per volt from a current meter reading and the vehicle's own.
OBKPopupDialog {
    id: root
    objectName: "px4CalcAmpsPerVoltDialog"
    title: qsTr("Calculate Amps per Volt")
    buttons: Dialog.Close

    property var ampsPerVoltFact: null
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
    readonly property real _reading: _battery ? _battery.current.rawValue : 0

    ColumnLayout {
        spacing: ScreenTools.defaultFontPixelHeight / 2

        OBKLabel {
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 50
            wrapMode: Text.WordWrap
            text: qsTr("Measure current draw using an external current meter and enter the value below. Click Calculate to set the new amps per volt value.")
        }
        GridLayout {
            columns: 2
            OBKLabel { text: qsTr("Measured current:") }
            OBKTextField { id: _measured; objectName: "measuredField" }
            OBKLabel { text: qsTr("Vehicle current:") }
            OBKLabel { objectName: "readingLabel"; text: root._reading.toFixed(2) }
            OBKLabel { text: qsTr("Amps per volt:") }
            OBKLabel { text: root.ampsPerVoltFact ? root.ampsPerVoltFact.valueString : "" }
        }
        OBKButton {
            objectName: "calculateButton"
            text: qsTr("Calculate")
            // A reading of 0 or less would give infinity or a negative value.
            enabled: root._reading > 0 && !!root.ampsPerVoltFact
            onClicked: {
                const measured = parseFloat(_measured.text)
                if (!isFinite(measured) || measured === 0) {
                    return
                }
                const value = measured * root.ampsPerVoltFact.rawValue / root._reading
                if (isFinite(value) && value > 0) {
                    root.ampsPerVoltFact.rawValue = value
                }
            }
        }
    }
}
