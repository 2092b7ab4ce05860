import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The submarine's failsafe tile.
ColumnLayout {
    spacing: 0

    FactPanelController { id: _controller }

    function _fact(name) {
        return _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name, false) : null
    }
    function _text(fact) {
        return fact ? fact.enumOrValueString : ""
    }

    // Battery, EKF and pilot-input failsafes came with 3.5.
    readonly property bool _newer: !!_controller.vehicle && _controller.vehicle.versionCompare(3, 5, 0) >= 0
    readonly property var _battery: _fact("BATT_FS_LOW_ACT")

    VehicleSummaryRow { labelText: qsTr("GCS failsafe:"); valueText: _text(_fact("FS_GCS_ENABLE")) }
    VehicleSummaryRow { labelText: qsTr("Leak failsafe:"); valueText: _text(_fact("FS_LEAK_ENABLE")) }
    VehicleSummaryRow { visible: _newer; labelText: qsTr("Battery failsafe:"); valueText: _battery ? _text(_battery) : qsTr("Disabled") }
    VehicleSummaryRow { visible: _newer; labelText: qsTr("EKF failsafe:"); valueText: _text(_fact("FS_EKF_ACTION")) }
    VehicleSummaryRow { visible: _newer; labelText: qsTr("Pilot Input failsafe:"); valueText: _text(_fact("FS_PILOT_INPUT")) }
    VehicleSummaryRow { labelText: qsTr("Int. Temperature failsafe:"); valueText: _text(_fact("FS_TEMP_ENABLE")) }
    VehicleSummaryRow { labelText: qsTr("Int. Pressure failsafe:"); valueText: _text(_fact("FS_PRESS_ENABLE")) }
}
