import QtQuick

import OBK
import Orbisk
import Orbisk.Controls

// One of PX4's tuning pages: the axes to chart and the gains to tune; PX4TuningPage lays it out.
PX4TuningPage {
    id: root
    title: qsTr("Position")
    tuningMode: modeVelocityAndPosition
    unit: qsTr("m")
    chartDisplaySec: 50
    showAutoModeChange: false
    showAutoTuning: false
    axis: [
        {
            name: qsTr("Position"),
            plotTitle: qsTr("Position (X direction)"),
            plot: [{ name: "Response", value: function() { return root._telemetry("localPosition.x") } }, { name: "Setpoint", value: function() { return root._telemetry("localPositionSetpoint.x") } }],
            params: [
                { title: qsTr("Proportional gain (SPC_POS_P)"), description: qsTr("Increase for more responsiveness, reduce if the position overshoots."), param: "SPC_POS_P", min: 0, max: 20, step: 0.05 },
                { title: qsTr("Integral gain (SPC_POS_I)"), description: qsTr("Increase for faster convergence to zero steady-state error."), param: "SPC_POS_I", min: 0, max: 2, step: 0.001 },
                { title: qsTr("Integral gain Limiter (SPC_POS_I_LIM)"), description: qsTr("Anti-windup limit for the position controller integral component."), param: "SPC_POS_I_LIM", min: 0, max: 2, step: 0.001 },
                { title: qsTr("Position Error Limit (SPC_VEL_MAX)"), description: qsTr("Increase for more responsiveness, reduce if the position overshoots."), param: "SPC_VEL_MAX", min: 0, max: 20, step: 0.05 }
            ]
        }
    ]
}
