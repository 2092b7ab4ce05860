import QtQuick

import OBK
import Orbisk
import Orbisk.Controls

// One of PX4's tuning pages: the axes to chart and the gains to tune; PX4TuningPage lays it out.
PX4TuningPage {
    id: root
    title: qsTr("Velocity")
    tuningMode: modeVelocityAndPosition
    unit: qsTr("m/s")
    showAutoModeChange: false
    showAutoTuning: false
    header: [
        { param: "MPC_POS_MODE", label: qsTr("Position control mode (set this to 'simple' during tuning):"), combo: true, link: "" }
    ]
    axis: [
        {
            name: qsTr("Horizontal"),
            plotTitle: qsTr("Horizontal (Y direction, sidewards)"),
            plot: [{ name: "Response", value: function() { return root._telemetry("localPosition.vy") } }, { name: "Setpoint", value: function() { return root._telemetry("localPositionSetpoint.vy") } }],
            params: [
                { title: qsTr("Proportional gain (MPC_XY_VEL_P_ACC)"), description: qsTr("Increase for more responsiveness, reduce if the velocity overshoots (and increasing D does not help)."), param: "MPC_XY_VEL_P_ACC", min: 1.2, max: 5, step: 0.05 },
                { title: qsTr("Integral gain (MPC_XY_VEL_I_ACC)"), description: qsTr("Increase to reduce steady-state error (e.g. wind)"), param: "MPC_XY_VEL_I_ACC", min: 0.2, max: 10, step: 0.2 },
                { title: qsTr("Differential gain (MPC_XY_VEL_D_ACC)"), description: qsTr("Damping: increase to reduce overshoots and oscillations, but not higher than really needed."), param: "MPC_XY_VEL_D_ACC", min: 0.1, max: 2, step: 0.05 }
            ]
        },
        {
            name: qsTr("Vertical"),
            plot: [{ name: "Response", value: function() { return root._telemetry("localPosition.vz") } }, { name: "Setpoint", value: function() { return root._telemetry("localPositionSetpoint.vz") } }],
            params: [
                { title: qsTr("Proportional gain (MPC_Z_VEL_P_ACC)"), description: qsTr("Increase for more responsiveness, reduce if the velocity overshoots (and increasing D does not help)."), param: "MPC_Z_VEL_P_ACC", min: 2, max: 15, step: 0.5 },
                { title: qsTr("Integral gain (MPC_Z_VEL_I_ACC)"), description: qsTr("Increase to reduce steady-state error"), param: "MPC_Z_VEL_I_ACC", min: 0.2, max: 3, step: 0.05 },
                { title: qsTr("Differential gain (MPC_Z_VEL_D_ACC)"), description: qsTr("Damping: increase to reduce overshoots and oscillations, but not higher than really needed."), param: "MPC_Z_VEL_D_ACC", min: 0, max: 2, step: 0.05 }
            ]
        }
    ]
}
