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
    header: [
        { param: "MPC_POS_MODE", label: qsTr("Position control mode (set this to 'simple' during tuning):"), combo: true, link: "" }
    ]
    axis: [
        {
            name: qsTr("Horizontal"),
            plotTitle: qsTr("Horizontal (Y direction, sidewards)"),
            plot: [{ name: "Response", value: function() { return root._telemetry("localPosition.y") } }, { name: "Setpoint", value: function() { return root._telemetry("localPositionSetpoint.y") } }],
            params: [
                { title: qsTr("Proportional gain (MPC_XY_P)"), description: qsTr("Increase for more responsiveness, reduce if the position overshoots (there is only a setpoint when hovering, i.e. when centering the stick)."), param: "MPC_XY_P", min: 0, max: 2, step: 0.05 }
            ]
        },
        {
            name: qsTr("Vertical"),
            plot: [{ name: "Response", value: function() { return root._telemetry("localPosition.z") } }, { name: "Setpoint", value: function() { return root._telemetry("localPositionSetpoint.z") } }],
            params: [
                { title: qsTr("Proportional gain (MPC_Z_P)"), description: qsTr("Increase for more responsiveness, reduce if the position overshoots (there is only a setpoint when hovering, i.e. when centering the stick)."), param: "MPC_Z_P", min: 0, max: 2, step: 0.05 }
            ]
        }
    ]
}
