import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// PX4's sensors tile for winged vehicles: the airspeed sensor as well.
ColumnLayout {
    spacing: 0

    FactPanelController { id: _controller }

    function _state(name) {
        const id = _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name, false).rawValue : 0
        return id === 0 ? qsTr("Setup required") : qsTr("Ready")
    }

    readonly property var _sensors: _controller.vehicle && _controller.vehicle.autopilotPlugin
                                    ? _controller.vehicle.autopilotPlugin.findKnownVehicleComponent(AutoPilotPlugin.KnownSensorsVehicleComponent)
                                    : null

    VehicleSummaryRow { labelText: qsTr("Compass:"); valueText: _state("CAL_MAG0_ID") }
    VehicleSummaryRow { labelText: qsTr("Gyro:"); valueText: _state("CAL_GYRO0_ID") }
    VehicleSummaryRow { labelText: qsTr("Accelerometer:"); valueText: _state("CAL_ACC0_ID") }
    VehicleSummaryRow {
        visible: !!_sensors && _sensors.airspeedCalSupported
        labelText: qsTr("Airspeed:")
        valueText: _sensors && _sensors.airspeedCalRequired ? qsTr("Setup required") : qsTr("Ready")
    }
}
