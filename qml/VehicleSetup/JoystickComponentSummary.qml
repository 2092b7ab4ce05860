import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The joystick page's tile: the active joystick's state and kind.
ColumnLayout {
    spacing: 0

    readonly property var _joystick: typeof joystickManager !== "undefined" && joystickManager ? joystickManager.activeJoystick : null

    VehicleSummaryRow {
        labelText: qsTr("Status")
        valueText: !_joystick ? qsTr("No joystick detected")
                   : _joystick.axisCount === 0 ? qsTr("Buttons only")
                   : !_joystick.requiresCalibration ? qsTr("Ready")
                   : _joystick.settings.calibrated.rawValue ? qsTr("Calibrated") : qsTr("Needs calibration")
    }
    VehicleSummaryRow {
        visible: !!_joystick
        labelText: qsTr("Type")
        valueText: !_joystick ? "" : _joystick.isGamepad ? (_joystick.gamepadType !== "" ? _joystick.gamepadType : qsTr("Gamepad")) : qsTr("Joystick")
    }
}
