import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// PX4's sensors tile: which compasses, gyroscope and accelerometer are calibrated.
ColumnLayout {
    spacing: 0

    FactPanelController { id: _controller }

    function _id(name) {
        return _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name, false).rawValue : 0
    }
    function _state(name) {
        return _id(name) === 0 ? qsTr("Setup required") : qsTr("Ready")
    }

    VehicleSummaryRow { labelText: qsTr("Compass 0"); valueText: _state("CAL_MAG0_ID") }
    VehicleSummaryRow { visible: _id("CAL_MAG1_ID") !== 0; labelText: qsTr("Compass 1"); valueText: qsTr("Ready") }
    VehicleSummaryRow { visible: _id("CAL_MAG2_ID") !== 0; labelText: qsTr("Compass 2"); valueText: qsTr("Ready") }
    VehicleSummaryRow { labelText: qsTr("Gyro"); valueText: _state("CAL_GYRO0_ID") }
    VehicleSummaryRow { labelText: qsTr("Accelerometer"); valueText: _state("CAL_ACC0_ID") }
}
