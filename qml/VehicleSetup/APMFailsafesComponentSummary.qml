import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The failsafe page's tile: the throttle failsafe, the rover's action and crash check, the first two batteries.
ColumnLayout {
    spacing: 0

    FactPanelController { id: _controller }

    function _fact(name) {
        return _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name, false) : null
    }
    function _text(fact) {
        return fact ? fact.enumOrValueString : ""
    }

    readonly property bool _roverFirmware: _controller.parameterExists(-1, "MODE1")
    readonly property bool _fixedWing: !!_controller.vehicle && _controller.vehicle.fixedWing && !_roverFirmware
    readonly property var _throttle: _fact(_fixedWing ? "THR_FAILSAFE" : "FS_THR_ENABLE")
    readonly property var _batt1Monitor: _fact("BATT_MONITOR")
    readonly property var _batt2Monitor: _fact("BATT2_MONITOR")
    readonly property bool _batt1: !!_batt1Monitor && _batt1Monitor.rawValue !== 0
    readonly property bool _batt2: !!_batt2Monitor && _batt2Monitor.rawValue !== 0

    VehicleSummaryRow { objectName: "failsafesSummary_throttle"; visible: !!_throttle; labelText: qsTr("Throttle failsafe:"); valueText: _text(_throttle) }
    VehicleSummaryRow { visible: _roverFirmware && !!_fact("FS_ACTION"); labelText: qsTr("Failsafe Action:"); valueText: _text(_fact("FS_ACTION")) }
    VehicleSummaryRow { visible: _roverFirmware && !!_fact("FS_CRASH_CHECK"); labelText: qsTr("Failsafe Crash Check:"); valueText: _text(_fact("FS_CRASH_CHECK")) }
    VehicleSummaryRow { visible: _batt1 && !!_fact("BATT_FS_LOW_ACT"); labelText: qsTr("Batt1 low failsafe:"); valueText: _text(_fact("BATT_FS_LOW_ACT")) }
    VehicleSummaryRow { visible: !!_fact("BATT_FS_CRT_ACT"); labelText: qsTr("Batt1 critical failsafe:"); valueText: _text(_fact("BATT_FS_CRT_ACT")) }
    VehicleSummaryRow { visible: _batt2 && !!_fact("BATT2_FS_LOW_ACT"); labelText: qsTr("Batt2 low failsafe:"); valueText: _text(_fact("BATT2_FS_LOW_ACT")) }
    VehicleSummaryRow { visible: _batt2 && !!_fact("BATT2_FS_CRT_ACT"); labelText: qsTr("Batt2 critical failsafe:"); valueText: _text(_fact("BATT2_FS_CRT_ACT")) }
}
