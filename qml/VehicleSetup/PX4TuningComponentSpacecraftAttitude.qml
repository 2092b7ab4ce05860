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
    showAutoTuning: false
    axis: [
        {
            name: qsTr("Roll"),
            plot: [{ name: "Response", value: function() { return root._telemetry("roll") } }, { name: "Setpoint", value: function() { return root._telemetry("setpoint.roll") } }],
            params: [
                { title: qsTr("Proportional gain (SC_ROLL_P)"), description: qsTr("Increase for more responsiveness, reduce if the attitude overshoots."), param: "SC_ROLL_P", min: 1, max: 14, step: 0.5 }
            ]
        },
        {
            name: qsTr("Pitch"),
            plot: [{ name: "Response", value: function() { return root._telemetry("pitch") } }, { name: "Setpoint", value: function() { return root._telemetry("setpoint.pitch") } }],
            params: [
                { title: qsTr("Proportional gain (SC_PITCH_P)"), description: qsTr("Increase for more responsiveness, reduce if the attitude overshoots."), param: "SC_PITCH_P", min: 1, max: 14, step: 0.5 }
            ]
        },
        {
            name: qsTr("Yaw"),
            plot: [{ name: "Response", value: function() { return root._telemetry("heading") } }, { name: "Setpoint", value: function() { return root._telemetry("setpoint.yaw") } }],
            params: [
                { title: qsTr("Proportional gain (SC_YAW_P)"), description: qsTr("Increase for more responsiveness, reduce if the attitude overshoots (there is only a setpoint when yaw is fixed, i.e. when centering the stick)."), param: "SC_YAW_P", min: 1, max: 5, step: 0.1 }
            ]
        }
    ]
}
