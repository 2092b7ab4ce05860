import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// ArduPilot's ESC page: the motor output settings and the ESC calibration.
SetupPage {
    id: root
    objectName: "apmESCComponent"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent

        ColumnLayout {
            id: _page
            width: root.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight

            FactPanelController { id: _controller }

            function _fact(name) {
                return _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name, false) : null
            }

            // A QuadPlane keeps its multirotor outputs under Q_M_.
            readonly property bool _quadPlane: !_controller.parameterExists(-1, "MOT_PWM_TYPE") && _controller.parameterExists(-1, "Q_M_PWM_TYPE")
            readonly property string _prefix: _quadPlane ? "Q_M_" : "MOT_"
            readonly property var _pwmType: _fact(_prefix + "PWM_TYPE")
            readonly property var _calibration: _fact(_quadPlane ? "Q_ESC_CAL" : "ESC_CALIBRATION")
            readonly property bool _dshot: !!_pwmType && _pwmType.rawValue >= 4

            // A plane without its multirotor outputs has neither setting: its motors are outputs
            // like any other (Servo Outputs).
            OBKLabel {
                objectName: "esc_noSettings"
                Layout.fillWidth: true
                visible: !_page._pwmType && !_page._calibration
                wrapMode: Text.WordWrap
                text: qsTr("This vehicle has no ESC output type or ESC calibration settings. Its motor outputs are set up on the Servo Outputs page.")
            }

            ConfigSection {
                Layout.fillWidth: true
                visible: !!_page._pwmType
                heading: qsTr("Configuration")

                ColumnLayout {
                    LabelledFactComboBox {
                        objectName: "esc_outputType"
                        label: qsTr("Output type")
                        fact: _page._pwmType
                        indexModel: false
                    }
                    OBKLabel { text: qsTr("Requires vehicle reboot"); font.pointSize: ScreenTools.smallFontPointSize }
                    Repeater {
                        model: [["PWM_MIN", qsTr("Output PWM min")], ["PWM_MAX", qsTr("Output PWM max")],
                                ["SPIN_ARM", qsTr("Spin when armed")], ["SPIN_MIN", qsTr("Spin minimum")],
                                ["SPIN_MAX", qsTr("Spin maximum")]]
                        LabelledFactTextField {
                            required property var modelData
                            readonly property var _f: _page._fact(_page._prefix + modelData[0])
                            visible: !!_f
                            label: modelData[1]
                            fact: _f
                        }
                    }
                    LabelledFactComboBox {
                        readonly property var _f: _page._fact("SERVO_DSHOT_ESC")
                        visible: _page._dshot && !!_f
                        label: qsTr("DShot ESC type")
                        fact: _f
                        indexModel: false
                    }
                    LabelledFactComboBox {
                        readonly property var _f: _page._fact("SERVO_DSHOT_RATE")
                        visible: _page._dshot && !!_f
                        label: qsTr("DShot output rate")
                        fact: _f
                        indexModel: false
                    }
                }
            }

            ConfigSection {
                Layout.fillWidth: true
                visible: !!_page._calibration
                heading: qsTr("Calibration")

                RowLayout {
                    spacing: ScreenTools.defaultFontPixelWidth * 2
                    ColumnLayout {
                        Layout.alignment: Qt.AlignTop
                        OBKLabel { color: "red"; text: qsTr("WARNING: Remove props prior to calibration!") }
                        OBKButton {
                            objectName: "esc_calibrate"
                            text: qsTr("Calibrate")
                            enabled: !!_page._calibration && _page._calibration.rawValue === 0
                            onClicked: _page._calibration.rawValue = 3
                        }
                    }
                    ColumnLayout {
                        enabled: !!_page._calibration && _page._calibration.rawValue === 3
                        OBKLabel {
                            text: enabled ? qsTr("Now perform these steps:") : qsTr("Click Calibrate to start, then:")
                        }
                        Repeater {
                            model: [qsTr("- Disconnect USB and battery so flight controller powers down"),
                                    qsTr("- Connect the battery"),
                                    qsTr("- The arming tone will be played (if the vehicle has a buzzer attached)"),
                                    qsTr("- If using a flight controller with a safety button press it until it displays solid red"),
                                    qsTr("- You will hear a musical tone then two beeps"),
                                    qsTr("- A few seconds later you should hear a number of beeps (one for each battery cell you're using)"),
                                    qsTr("- And finally a single long beep indicating the end points have been set and the ESC is calibrated"),
                                    qsTr("- Disconnect the battery and power up again normally")]
                            OBKLabel { required property string modelData; text: modelData }
                        }
                    }
                }
            }
        }
    }
}
