import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The submarine's thruster test: a spring-centred slider per motor, direction reversal and the
// vehicle's automatic direction detection.
SetupPage {
    id: root
    objectName: "apmSubMotorComponent"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent

        ColumnLayout {
            id: _page
            width: root.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight

            APMSubMotorComponentController { id: _controller }

            readonly property var _vehicle: _controller.vehicle
            readonly property int _motorCount: _vehicle && _vehicle.motorCount > 0 ? _vehicle.motorCount : 8
            readonly property bool _armed: !!_vehicle && _vehicle.armed
            readonly property bool _detecting: !!_vehicle && _vehicle.flightMode === _vehicle.motorDetectionFlightMode
            property int _lastMotor: -1
            property var _values: []
            property bool _coolingDown: false

            function _fact(name) {
                return _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name, false) : null
            }
            function _reversed(motor) {
                const direction = _fact("MOT_" + (motor + 1) + "_DIRECTION")
                return !!direction && direction.rawValue === -1
            }

            Component.onCompleted: {
                if (_vehicle && _vehicle.armed) {
                    _vehicle.armed = false
                }
            }

            on_ArmedChanged: {
                if (!_armed) {
                    _coolingDown = true
                    _cooldown.restart()
                }
            }

            Timer {
                id: _cooldown
                interval: 11000
                onTriggered: _page._coolingDown = false
            }

            // The motor test is repeated while armed; the last-moved slider is the one tested.
            Timer {
                interval: 50
                repeat: true
                running: _page._armed && !_page._detecting && _page.visible && _page._lastMotor >= 0
                onTriggered: {
                    const value = _page._values[_page._lastMotor] === undefined ? 50 : _page._values[_page._lastMotor]
                    const throttle = _page._reversed(_page._lastMotor) ? 100 - value : value
                    _page._vehicle.motorTest(_page._lastMotor, throttle, 0, false)
                }
            }

            OBKLabel {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                color: _palette.warningText
                text: qsTr("Moving a slider spins its thruster: up for forward thrust, down for reverse. The direction a thruster spins depends on its wiring and propeller; tick \"Reverse\" under a thruster that pushes the wrong way. Thrusters lubricated by water must not run for long in air.")
            }
            OBKPalette { id: _palette }

            RowLayout {
                spacing: ScreenTools.defaultFontPixelWidth * 2
                Repeater {
                    model: _page._motorCount
                    ColumnLayout {
                        id: _motor
                        required property int index
                        OBKLabel { text: String(_motor.index + 1); Layout.alignment: Qt.AlignHCenter }
                        Slider {
                            objectName: "subMotor_slider" + (_motor.index + 1)
                            orientation: Qt.Vertical
                            from: 0
                            to: 100
                            value: 50
                            enabled: _page._armed
                            Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 10
                            Layout.alignment: Qt.AlignHCenter
                            onMoved: {
                                const values = _page._values.slice()
                                values[_motor.index] = value
                                _page._values = values
                                _page._lastMotor = _motor.index
                            }
                            onPressedChanged: if (!pressed) { value = 50; moved() }
                        }
                        // A short label: six or eight columns of the long one made the page wider
                        // than a 1280 px window, the arm switch past its edge.
                        OBKCheckBox {
                            objectName: "subMotor_reverse" + (_motor.index + 1)
                            Layout.alignment: Qt.AlignHCenter
                            text: qsTr("Reverse")
                            visible: !!_page._fact("MOT_" + (_motor.index + 1) + "_DIRECTION")
                            checked: _page._reversed(_motor.index)
                            onClicked: _page._fact("MOT_" + (_motor.index + 1) + "_DIRECTION").rawValue = checked ? -1 : 1
                        }
                    }
                }
                APMSubMotorDisplay {
                    Layout.preferredWidth: ScreenTools.defaultFontPixelHeight * 14
                    Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 10
                    frameType: _page._fact("FRAME_CONFIG") ? _page._fact("FRAME_CONFIG").rawValue : 0
                }
            }

            // At its own width: stretched across the page, the switch stood a window's width from its label.
            OBKCheckBoxSlider {
                objectName: "subMotor_arm"
                enabled: !_page._coolingDown
                text: qsTr("Slide this switch to arm the vehicle and enable the motor test (CAUTION!)")
                checked: _page._armed
                onClicked: if (_page._vehicle) _page._vehicle.armed = checked
            }
            OBKLabel {
                visible: _page._coolingDown
                text: qsTr("A 10 second cooldown is required before testing again, please stand by...")
            }

            ConfigSection {
                Layout.fillWidth: true
                visible: !!_page._vehicle && _page._vehicle.versionCompare(4, 0, 0) >= 0
                heading: qsTr("Automatic Motor Direction Detection")
                ColumnLayout {
                    Layout.fillWidth: true
                    OBKLabel {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: qsTr("With the vehicle in the water, the autopilot spins each thruster in turn and sets its direction from how the vehicle moves.")
                    }
                    OBKButton {
                        text: qsTr("Auto-Detect Directions")
                        enabled: !_page._detecting
                        onClicked: {
                            _page._vehicle.flightMode = _page._vehicle.motorDetectionFlightMode
                            _page._vehicle.armed = true
                        }
                    }
                    // Shown once a detection reports: empty, it left a tall blank pane under the button.
                    ScrollView {
                        objectName: "subMotor_detectionMessages"
                        Layout.fillWidth: true
                        Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 8
                        visible: _controller.motorDetectionMessages !== ""
                        TextArea {
                            readOnly: true
                            textFormat: TextEdit.PlainText
                            text: _controller.motorDetectionMessages
                        }
                    }
                }
            }
        }
    }
}
