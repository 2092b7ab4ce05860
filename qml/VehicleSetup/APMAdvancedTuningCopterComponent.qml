import QtQuick

import OBK
import Orbisk
import Orbisk.Controls

// Live PID tuning of a multi-rotor's rate controllers: each axis charts the measured rate against
// its setpoint beside its gain sliders. It sets no tuning mode on the vehicle.
SetupPage {
    id: root
    objectName: "apmAdvancedTuningCopter"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent
        PX4TuningPage {
            id: _tuning
            width: root.availableWidth
            height: root.availableHeight
            availableWidth: root.availableWidth
            availableHeight: root.availableHeight
            title: qsTr("Rate")
            unit: qsTr("deg/s")
            chartDisplaySec: 3
            tuningMode: 0
            axis: [
                {
                    name: qsTr("Roll"),
                    plot: [{ name: "Response", value: function() { return _tuning._telemetry("rollRate") } },
                           { name: "Setpoint", value: function() { return _tuning._telemetry("setpoint.rollRate") } }],
                    params: [
                        { title: qsTr("Roll axis angle controller P gain"), description: "", param: "ATC_ANG_RLL_P", min: 3, max: 12, step: 1 },
                        { title: qsTr("Roll axis rate controller P gain"), description: "", param: "ATC_RAT_RLL_P", min: 0.001, max: 0.5, step: 0.025 },
                        { title: qsTr("Roll axis rate controller I gain"), description: "", param: "ATC_RAT_RLL_I", min: 0.01, max: 2, step: 0.05 },
                        { title: qsTr("Roll axis rate controller D gain"), description: "", param: "ATC_RAT_RLL_D", min: 0.0, max: 0.05, step: 0.001 }
                    ]
                },
                {
                    name: qsTr("Pitch"),
                    plot: [{ name: "Response", value: function() { return _tuning._telemetry("pitchRate") } },
                           { name: "Setpoint", value: function() { return _tuning._telemetry("setpoint.pitchRate") } }],
                    params: [
                        { title: qsTr("Pitch axis angle controller P gain"), description: "", param: "ATC_ANG_PIT_P", min: 3, max: 12, step: 1 },
                        { title: qsTr("Pitch axis rate controller P gain"), description: "", param: "ATC_RAT_PIT_P", min: 0.001, max: 0.5, step: 0.025 },
                        { title: qsTr("Pitch axis rate controller I gain"), description: "", param: "ATC_RAT_PIT_I", min: 0.01, max: 2, step: 0.05 },
                        { title: qsTr("Pitch axis rate controller D gain"), description: "", param: "ATC_RAT_PIT_D", min: 0.0, max: 0.05, step: 0.001 }
                    ]
                },
                {
                    name: qsTr("Yaw"),
                    plot: [{ name: "Response", value: function() { return _tuning._telemetry("yawRate") } },
                           { name: "Setpoint", value: function() { return _tuning._telemetry("setpoint.yawRate") } }],
                    params: [
                        { title: qsTr("Yaw axis angle controller P gain"), description: "", param: "ATC_ANG_YAW_P", min: 3, max: 12, step: 1 },
                        { title: qsTr("Yaw axis rate controller P gain"), description: "", param: "ATC_RAT_YAW_P", min: 0.1, max: 2.5, step: 0.05 },
                        { title: qsTr("Yaw axis rate controller I gain"), description: "", param: "ATC_RAT_YAW_I", min: 0.01, max: 1, step: 0.05 }
                    ]
                }
            ]
        }
    }
}
