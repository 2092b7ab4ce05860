import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// PX4's safety tile: failsafe actions and what return to launch does.
ColumnLayout {
    spacing: 0

    FactPanelController { id: _controller }

    function _fact(name) {
        return _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name, false) : null
    }
    function _enum(name) {
        const fact = _fact(name)
        return fact ? fact.enumStringValue : ""
    }
    function _units(name) {
        const fact = _fact(name)
        return fact ? fact.valueString + " " + fact.units : ""
    }

    readonly property var _landDelay: _fact("RTL_LAND_DELAY")
    readonly property int _delay: _landDelay ? Math.trunc(_landDelay.rawValue) : 0

    VehicleSummaryRow { labelText: qsTr("Low Battery Failsafe"); valueText: _enum("COM_LOW_BAT_ACT") }
    VehicleSummaryRow { labelText: qsTr("RC/Joystick Loss Failsafe"); valueText: _enum("NAV_RCL_ACT") }
    VehicleSummaryRow { labelText: qsTr("RC/Joystick Loss Timeout"); valueText: _units("COM_RC_LOSS_T") }
    VehicleSummaryRow { labelText: qsTr("Data Link Loss Failsafe"); valueText: _enum("NAV_DLL_ACT") }
    VehicleSummaryRow { labelText: qsTr("RTL Climb To"); valueText: _units("RTL_RETURN_ALT") }
    VehicleSummaryRow {
        objectName: "px4SafetySummary_rtlThen"
        labelText: qsTr("RTL, Then")
        valueText: _delay === 0 ? qsTr("Land immediately")
                   : _delay < 0 ? qsTr("Loiter and do not land") : qsTr("Loiter and land after specified time")
    }
    VehicleSummaryRow { visible: _delay !== 0; labelText: qsTr("Loiter Alt"); valueText: _units("RTL_DESCEND_ALT") }
    VehicleSummaryRow {
        visible: _delay > 0
        labelText: qsTr("Land Delay")
        valueText: _landDelay ? _delay + " " + _landDelay.units : ""
    }
}
