import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// PX4's flight behaviour for multi-rotors: responsiveness and velocity limits (a negative value
// switches a limit off and keeps its magnitude), and the mission turning radius.
SetupPage {
    id: root
    objectName: "px4FlightBehaviorCopter"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent

        ColumnLayout {
            width: Math.max(root.availableWidth, ScreenTools.defaultFontPixelWidth * 40)
            spacing: ScreenTools.defaultFontPixelHeight

            FactPanelController { id: _controller }
            OBKPalette { id: _palette }

            property bool _loaded: false
            Component.onCompleted: _loaded = true

            readonly property var _responsiveness: _controller.parameterExists(-1, "SYS_VEHICLE_RESP") ? _controller.getParameterFact(-1, "SYS_VEHICLE_RESP", false) : null

            Repeater {
                model: [
                    { param: "SYS_VEHICLE_RESP", heading: qsTr("Responsiveness"), from: 0.0, to: 1, step: 0.01,
                      description: qsTr("A higher value makes the vehicle react faster. Be aware that this affects braking as well, and a combination of slow responsiveness with high maximum velocity will lead to long braking distances."),
                      enableText: qsTr("Enable responsiveness slider (if enabled, acceleration limit parameters and others are automatically set)") },
                    { param: "MPC_XY_VEL_ALL", heading: qsTr("Horizontal velocity (m/s)"), from: 0.5, to: 20, step: 0.6,
                      description: qsTr("Limit the horizontal velocity (applies to all modes)."),
                      enableText: qsTr("Enable horizontal velocity slider (if enabled, individual velocity limit parameters are automatically set)") },
                    { param: "MPC_Z_VEL_ALL", heading: qsTr("Vertical velocity (m/s)"), from: 0.2, to: 8, step: 0.2,
                      description: qsTr("Limit the vertical velocity (applies to all modes)."),
                      enableText: qsTr("Enable vertical velocity slider (if enabled, individual velocity limit parameters are automatically set)") }
                ]

                ConfigSection {
                    id: _group
                    required property var modelData
                    readonly property var _fact: _controller.parameterExists(-1, modelData.param) ? _controller.getParameterFact(-1, modelData.param, false) : null
                    objectName: "px4FlightBehavior_" + modelData.param
                    Layout.fillWidth: true
                    visible: !!_fact
                    heading: modelData.heading

                    ColumnLayout {
                        Layout.fillWidth: true
                        OBKLabel { Layout.fillWidth: true; wrapMode: Text.WordWrap; text: _group.modelData.description }
                        OBKSlider {
                            id: _slider
                            objectName: "px4FlightBehavior_slider_" + _group.modelData.param
                            Layout.fillWidth: true
                            from: _group.modelData.from
                            to: _group.modelData.to
                            stepSize: _group.modelData.step
                            enabled: _enable.checked
                            value: _group._fact ? Math.abs(_group._fact.rawValue) : (from + to) / 2
                            onMoved: {
                                if (_loaded && enabled && _group._fact) {
                                    _group._fact.rawValue = Number(value.toFixed(_group._fact.decimalPlaces))
                                }
                            }
                        }
                        OBKCheckBox {
                            id: _enable
                            objectName: "px4FlightBehavior_enable_" + _group.modelData.param
                            text: _group.modelData.enableText
                            checked: !!_group._fact && _group._fact.rawValue >= 0
                            onClicked: {
                                if (_group._fact) {
                                    const magnitude = Math.abs(_group._fact.rawValue)
                                    _group._fact.rawValue = checked ? magnitude : -magnitude
                                }
                            }
                        }
                        OBKLabel {
                            visible: _group.modelData.param === "SYS_VEHICLE_RESP" && !!_responsiveness && _responsiveness.rawValue > 0.8
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            color: _palette.warningText
                            text: qsTr("Warning: a high responsiveness requires a vehicle with large thrust-to-weight ratio. The vehicle might lose altitude otherwise.")
                        }
                    }
                }
            }

            ConfigSection {
                objectName: "px4FlightBehavior_turningRadius"
                Layout.fillWidth: true
                heading: qsTr("Mission Turning Radius")

                ColumnLayout {
                    Layout.fillWidth: true
                    OBKLabel {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: qsTr("Increasing this leads to rounder turns in missions (corner cutting). Use the minimum value for accurate corner tracking.")
                    }
                    FactSlider {
                        Layout.fillWidth: true
                        fact: _controller.getParameterFact(-1, "NAV_ACC_RAD")
                        from: Orbisk.unitsConversion.metersToAppSettingsHorizontalDistanceUnits(2)
                        to: Orbisk.unitsConversion.metersToAppSettingsHorizontalDistanceUnits(16)
                        majorTickStepSize: 0.5
                    }
                }
            }
        }
    }
}
