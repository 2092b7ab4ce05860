import QtQuick

import OBK
import Orbisk
import Orbisk.Controls

// One of PX4's tuning pages: the axes to chart and the gains to tune; PX4TuningPage lays it out.
PX4TuningPage {
    id: root
    title: qsTr("Rate")
    tuningMode: modeRateAndAttitude
    unit: qsTr("deg/s")
    chartDisplaySec: 3
    showAutoModeChange: false
    showAutoTuning: false
    axis: [
        {
            name: qsTr("Roll"),
            plot: [{ name: "Response", value: function() { return root._telemetry("rollRate") } }, { name: "Setpoint", value: function() { return root._telemetry("setpoint.rollRate") } }],
            params: [
                { title: qsTr("Overall Multiplier (SC_ROLLRATE_K)"), description: qsTr("Multiplier for P, I and D gains: increase for more responsiveness, reduce if the rates overshoot (and increasing D does not help)."), param: "SC_ROLLRATE_K", min: 0.0, max: 10.0, step: 0.005 },
                { title: qsTr("Differential Gain (SC_ROLLRATE_D)"), description: qsTr("Damping: increase to reduce overshoots and oscillations, but not higher than really needed."), param: "SC_ROLLRATE_D", min: 0.0, max: 10.0, step: 0.005 },
                { title: qsTr("Integral Gain (SC_ROLLRATE_I)"), description: qsTr("Generally does not need much adjustment, reduce this when seeing slow oscillations."), param: "SC_ROLLRATE_I", min: 0.0, max: 10.0, step: 0.005 }
            ]
        },
        {
            name: qsTr("Pitch"),
            plot: [{ name: "Response", value: function() { return root._telemetry("pitchRate") } }, { name: "Setpoint", value: function() { return root._telemetry("setpoint.pitchRate") } }],
            params: [
                { title: qsTr("Overall Multiplier (SC_PITCHRATE_K)"), description: qsTr("Multiplier for P, I and D gains: increase for more responsiveness, reduce if the rates overshoot (and increasing D does not help)."), param: "SC_PITCHRATE_K", min: 0.0, max: 10.0, step: 0.005 },
                { title: qsTr("Differential Gain (SC_PITCHRATE_D)"), description: qsTr("Damping: increase to reduce overshoots and oscillations, but not higher than really needed."), param: "SC_PITCHRATE_D", min: 0.0, max: 10.0, step: 0.005 },
                { title: qsTr("Integral Gain (SC_PITCHRATE_I)"), description: qsTr("Generally does not need much adjustment, reduce this when seeing slow oscillations."), param: "SC_PITCHRATE_I", min: 0.0, max: 10.0, step: 0.005 }
            ]
        },
        {
            name: qsTr("Yaw"),
            plot: [{ name: "Response", value: function() { return root._telemetry("yawRate") } }, { name: "Setpoint", value: function() { return root._telemetry("setpoint.yawRate") } }],
            params: [
                { title: qsTr("Overall Multiplier (SC_YAWRATE_K)"), description: qsTr("Multiplier for P, I and D gains: increase for more responsiveness, reduce if the rates overshoot (and increasing D does not help)."), param: "SC_YAWRATE_K", min: 0.0, max: 10.0, step: 0.005 },
                { title: qsTr("Derivative Gain (SC_YAWRATE_D)"), description: qsTr("Damping: increase to reduce overshoots and oscillations, but not higher than really needed."), param: "SC_YAWRATE_D", min: 0.0, max: 10.0, step: 0.005 },
                { title: qsTr("Integral Gain (SC_YAWRATE_I)"), description: qsTr("Generally does not need much adjustment, reduce this when seeing slow oscillations."), param: "SC_YAWRATE_I", min: 0.0, max: 10.0, step: 0.005 },
                { title: qsTr("Integral Limit (SC_YR_INT_LIM)"), description: qsTr("Increase if the robot still has a steady-state error at maximum integral gain."), param: "SC_YR_INT_LIM", min: 0.0, max: 5.0, step: 0.005 }
            ]
        }
    ]
}
