import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The joystick page's tile: the active joystick's state, kind and what the device offers.
ColumnLayout {
    id: root
    spacing: 0

    readonly property var _joystick: typeof joystickManager !== "undefined" && joystickManager ? joystickManager.activeJoystick : null

    readonly property string _inputs: {
        if (!_joystick) {
            return ""
        }
        const parts = []
        const counts = [[_joystick.axisCount, qsTr("%1 axes")], [_joystick.buttonCount, qsTr("%1 buttons")],
                        [_joystick.ballCount, qsTr("%1 balls")], [_joystick.touchpadCount(), qsTr("%1 touchpads")]]
        for (const [count, text] of counts) {
            if (count > 0) {
                parts.push(text.arg(count))
            }
        }
        return parts.join(", ")
    }
    // Trigger rumble is named only beside one of the others.
    readonly property string _features: {
        if (!_joystick || !(_joystick.hasRumble || _joystick.hasLED || _joystick.hasGyroscope() || _joystick.hasAccelerometer())) {
            return ""
        }
        const parts = []
        if (_joystick.hasRumble) {
            parts.push(qsTr("Rumble"))
        }
        if (_joystick.hasRumbleTriggers) {
            parts.push(qsTr("Triggers"))
        }
        if (_joystick.hasLED) {
            parts.push(qsTr("LED"))
        }
        if (_joystick.hasGyroscope()) {
            parts.push(qsTr("Gyro"))
        }
        if (_joystick.hasAccelerometer()) {
            parts.push(qsTr("Accel"))
        }
        return parts.join(", ")
    }

    readonly property bool _battery: !!_joystick && _joystick.batteryPercent >= 0
    readonly property bool _deviceId: !!_joystick && _joystick.vendorId > 0
    readonly property bool _player: !!_joystick && _joystick.playerIndex >= 0

    function _hex4(value) {
        return ("0000" + value.toString(16).toUpperCase()).slice(-4)
    }

    VehicleSummaryRow {
        objectName: "joystickSummary_status"
        labelText: qsTr("Status")
        valueText: !_joystick ? qsTr("No joystick detected")
                   : _joystick.axisCount === 0 ? qsTr("Buttons only")
                   : !_joystick.requiresCalibration ? qsTr("Ready")
                   : _joystick.settings.calibrated.rawValue ? qsTr("Calibrated") : qsTr("Needs calibration")
    }
    VehicleSummaryRow {
        objectName: "joystickSummary_type"
        visible: !!_joystick
        labelText: qsTr("Type")
        valueText: !_joystick ? "" : _joystick.isGamepad ? (_joystick.gamepadType !== "" ? _joystick.gamepadType : qsTr("Gamepad")) : qsTr("Joystick")
    }
    VehicleSummaryRow {
        objectName: "joystickSummary_connection"
        visible: valueText !== ""
        labelText: qsTr("Connection")
        valueText: _joystick ? _joystick.connectionType : ""
    }
    VehicleSummaryRow {
        objectName: "joystickSummary_inputs"
        visible: valueText !== ""
        labelText: qsTr("Inputs")
        valueText: root._inputs
    }
    VehicleSummaryRow {
        objectName: "joystickSummary_battery"
        visible: root._battery
        labelText: qsTr("Battery")
        valueText: !root._battery ? "" : _joystick.batteryPercent + "%" + (_joystick.powerState !== "" ? " (" + _joystick.powerState + ")" : "")
        valueColor: root._battery && _joystick.batteryPercent < 20 ? "red" : "transparent"
    }
    VehicleSummaryRow {
        objectName: "joystickSummary_features"
        visible: valueText !== ""
        labelText: qsTr("Features")
        valueText: root._features
    }
    VehicleSummaryRow {
        objectName: "joystickSummary_deviceId"
        visible: root._deviceId
        labelText: qsTr("Device ID")
        valueText: !root._deviceId ? "" : "0x%1:0x%2".arg(root._hex4(_joystick.vendorId)).arg(root._hex4(_joystick.productId))
    }
    VehicleSummaryRow {
        objectName: "joystickSummary_player"
        visible: root._player
        labelText: qsTr("Player")
        valueText: !root._player ? "" : String(_joystick.playerIndex + 1)
    }
    VehicleSummaryRow {
        objectName: "joystickSummary_virtual"
        visible: !!_joystick && _joystick.isVirtual
        labelText: qsTr("Virtual")
        valueText: qsTr("Yes")
    }
}
