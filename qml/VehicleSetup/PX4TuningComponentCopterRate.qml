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
    header: [
        { param: "MC_AIRMODE", label: qsTr("Airmode (disable during tuning) "), combo: true,
          link: "https://docs.px4.io/main/en/config_mc/pid_tuning_guide_multicopter.html#airmode-mixer-saturation" },
        { param: "THR_MDL_FAC", label: qsTr("Thrust curve "), combo: false,
          link: "https://docs.px4.io/main/en/config_mc/pid_tuning_guide_multicopter.html#thrust-curve" }
    ]
    axis: [
        {
            name: qsTr("Roll"),
            plot: [{ name: "Response", value: function() { return root._telemetry("rollRate") } }, { name: "Setpoint", value: function() { return root._telemetry("setpoint.rollRate") } }],
            params: [
                { title: qsTr("Overall Multiplier (MC_ROLLRATE_K)"), description: qsTr("Multiplier for P, I and D gains: increase for more responsiveness, reduce if the rates overshoot (and increasing D does not help)."), param: "MC_ROLLRATE_K", min: 0.3, max: 3, step: 0.05 },
                { title: qsTr("Differential Gain (MC_ROLLRATE_D)"), description: qsTr("Damping: increase to reduce overshoots and oscillations, but not higher than really needed."), param: "MC_ROLLRATE_D", min: 0.0004, max: 0.01, step: 0.0002 },
                { title: qsTr("Integral Gain (MC_ROLLRATE_I)"), description: qsTr("Generally does not need much adjustment, reduce this when seeing slow oscillations."), param: "MC_ROLLRATE_I", min: 0.1, max: 0.5, step: 0.025 }
            ]
        },
        {
            name: qsTr("Pitch"),
            plot: [{ name: "Response", value: function() { return root._telemetry("pitchRate") } }, { name: "Setpoint", value: function() { return root._telemetry("setpoint.pitchRate") } }],
            params: [
                { title: qsTr("Overall Multiplier (MC_PITCHRATE_K)"), description: qsTr("Multiplier for P, I and D gains: increase for more responsiveness, reduce if the rates overshoot (and increasing D does not help)."), param: "MC_PITCHRATE_K", min: 0.3, max: 3, step: 0.05 },
                { title: qsTr("Differential Gain (MC_PITCHRATE_D)"), description: qsTr("Damping: increase to reduce overshoots and oscillations, but not higher than really needed."), param: "MC_PITCHRATE_D", min: 0.0004, max: 0.01, step: 0.0002 },
                { title: qsTr("Integral Gain (MC_PITCHRATE_I)"), description: qsTr("Generally does not need much adjustment, reduce this when seeing slow oscillations."), param: "MC_PITCHRATE_I", min: 0.1, max: 0.5, step: 0.025 }
            ]
        },
        {
            name: qsTr("Yaw"),
            plot: [{ name: "Response", value: function() { return root._telemetry("yawRate") } }, { name: "Setpoint", value: function() { return root._telemetry("setpoint.yawRate") } }],
            params: [
                { title: qsTr("Overall Multiplier (MC_YAWRATE_K)"), description: qsTr("Multiplier for P, I and D gains: increase for more responsiveness, reduce if the rates overshoot (and increasing D does not help)."), param: "MC_YAWRATE_K", min: 0.3, max: 3, step: 0.05 },
                { title: qsTr("Integral Gain (MC_YAWRATE_I)"), description: qsTr("Generally does not need much adjustment, reduce this when seeing slow oscillations."), param: "MC_YAWRATE_I", min: 0.04, max: 0.4, step: 0.02 }
            ]
        }
    ]
}
