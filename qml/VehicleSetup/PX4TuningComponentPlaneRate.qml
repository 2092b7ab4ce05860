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
    showAutoModeChange: true
    showAutoTuning: true
    axis: [
        {
            name: qsTr("Roll"),
            plot: [{ name: "Response", value: function() { return root._telemetry("rollRate") } }, { name: "Setpoint", value: function() { return root._telemetry("setpoint.rollRate") } }],
            params: [
                { title: qsTr("Proportional gain (FW_RR_P)"), description: qsTr("Proportional gain."), param: "FW_RR_P", min: 0.0, max: 1, step: 0.005 },
                { title: qsTr("Differential Gain (FW_RR_D)"), description: qsTr("Damping: increase to reduce overshoots and oscillations, but not higher than really needed."), param: "FW_RR_D", min: 0.0, max: 1.0, step: 0.005 },
                { title: qsTr("Integral Gain (FW_RR_I)"), description: qsTr("Generally does not need much adjustment, reduce this when seeing slow oscillations."), param: "FW_RR_I", min: 0.0, max: 0.5, step: 0.005 },
                { title: qsTr("Feedforward Gain (FW_RR_FF)"), description: qsTr("Feedforward used to compensate for aerodynamic damping."), param: "FW_RR_FF", min: 0.0, max: 10.0, step: 0.05 }
            ]
        },
        {
            name: qsTr("Pitch"),
            plot: [{ name: "Response", value: function() { return root._telemetry("pitchRate") } }, { name: "Setpoint", value: function() { return root._telemetry("setpoint.pitchRate") } }],
            params: [
                { title: qsTr("Proportional Gain (FW_PR_P)"), description: qsTr("Proportional Gain."), param: "FW_PR_P", min: 0.0, max: 1, step: 0.005 },
                { title: qsTr("Differential Gain (FW_PR_D)"), description: qsTr("Damping: increase to reduce overshoots and oscillations, but not higher than really needed."), param: "FW_PR_D", min: 0.0, max: 1.0, step: 0.005 },
                { title: qsTr("Integral Gain (FW_PR_I)"), description: qsTr("Generally does not need much adjustment, reduce this when seeing slow oscillations."), param: "FW_PR_I", min: 0.0, max: 0.5, step: 0.005 },
                { title: qsTr("Feedforward Gain (FW_PR_FF)"), description: qsTr("Feedforward used to compensate for aerodynamic damping."), param: "FW_PR_FF", min: 0.0, max: 10.0, step: 0.05 }
            ]
        },
        {
            name: qsTr("Yaw"),
            plot: [{ name: "Response", value: function() { return root._telemetry("yawRate") } }, { name: "Setpoint", value: function() { return root._telemetry("setpoint.yawRate") } }],
            params: [
                { title: qsTr("Proportional Gain (FW_YR_P)"), description: qsTr("Proportional Gain."), param: "FW_YR_P", min: 0.0, max: 1, step: 0.005 },
                { title: qsTr("Differential Gain (FW_YR_D)"), description: qsTr("Damping: increase to reduce overshoots and oscillations, but not higher than really needed."), param: "FW_YR_D", min: 0.0, max: 1.0, step: 0.005 },
                { title: qsTr("Integral Gain (FW_YR_I)"), description: qsTr("Generally does not need much adjustment, reduce this when seeing slow oscillations."), param: "FW_YR_I", min: 0.0, max: 50.0, step: 0.5 },
                { title: qsTr("Feedforward Gain (FW_YR_FF)"), description: qsTr("Feedforward used to compensate for aerodynamic damping."), param: "FW_YR_FF", min: 0.0, max: 10.0, step: 0.05 },
                { title: qsTr("Roll control to yaw feedforward (FW_RLL_TO_YAW_FF)"), description: qsTr("Used to counteract the adverse yaw effect for fixed wings."), param: "FW_RLL_TO_YAW_FF", min: 0.0, max: 1.0, step: 0.01 }
            ]
        }
    ]
}
