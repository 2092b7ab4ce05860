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
    axis: [
        {
            name: qsTr("Velocity"),
            plotTitle: qsTr("Velocity (X axis)"),
            plot: [{ name: "Response", value: function() { return root._telemetry("localPosition.vx") } }, { name: "Setpoint", value: function() { return root._telemetry("localPositionSetpoint.vx") } }],
            params: [
                { title: qsTr("Proportional gain (SPC_VEL_P)"), description: qsTr("Increase for more responsiveness, reduce if the velocity overshoots (and increasing D does not help)."), param: "SPC_VEL_P", min: 0.0, max: 20, step: 0.05 },
                { title: qsTr("Differential gain (SPC_VEL_D)"), description: qsTr("Damping: increase to reduce overshoots and oscillations, but not higher than really needed."), param: "SPC_VEL_D", min: 0.0, max: 3, step: 0.05 },
                { title: qsTr("Integral gain (SPC_VEL_I)"), description: qsTr("Increase to reduce steady-state error (e.g. wind)"), param: "SPC_VEL_I", min: 0.0, max: 10, step: 0.2 },
                { title: qsTr("Integral gain Limiter (SPC_VEL_I_LIM)"), description: qsTr("Increase to enlarge the allowed integral compensation."), param: "SPC_VEL_I_LIM", min: 0.0, max: 5, step: 0.2 }
            ]
        }
    ]
}
