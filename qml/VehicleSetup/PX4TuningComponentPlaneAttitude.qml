import QtQuick

import OBK
import Orbisk
import Orbisk.Controls

// One of PX4's tuning pages: the axes to chart and the gains to tune; PX4TuningPage lays it out.
PX4TuningPage {
    id: root
    title: qsTr("Attitude")
    tuningMode: modeRateAndAttitude
    unit: qsTr("deg")
    showAutoModeChange: true
    showAutoTuning: true
    axis: [
        {
            name: qsTr("Roll"),
            plot: [{ name: "Response", value: function() { return root._telemetry("roll") } }, { name: "Setpoint", value: function() { return root._telemetry("setpoint.roll") } }],
            params: [
                { title: qsTr("Time constant (FW_R_TC)"), description: qsTr("The latency between a roll step input and the achieved setpoint (inverse to a P gain)"), param: "FW_R_TC", min: 0.4, max: 1.0, step: 0.05 }
            ]
        },
        {
            name: qsTr("Pitch"),
            plot: [{ name: "Response", value: function() { return root._telemetry("pitch") } }, { name: "Setpoint", value: function() { return root._telemetry("setpoint.pitch") } }],
            params: [
                { title: qsTr("Time constant (FW_P_TC)"), description: qsTr("The latency between a pitch step input and the achieved setpoint (inverse to a P gain)"), param: "FW_P_TC", min: 0.2, max: 1.0, step: 0.05 }
            ]
        }
    ]
}
