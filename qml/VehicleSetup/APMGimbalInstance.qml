import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// One mount instance (MNTn_) of the gimbal page.
ColumnLayout {
    id: root
    spacing: ScreenTools.defaultFontPixelHeight

    property var controller
    property int instance: 1

    readonly property string _prefix: "MNT" + instance + "_"
    function _fact(ending) {
        if (!controller) {
            return null
        }
        const name = _prefix + ending
        return controller.parameterExists(-1, name) ? controller.getParameterFact(-1, name, false) : null
    }
    readonly property var _type: _fact("TYPE")
    readonly property var _defaultMode: _fact("DEFLT_MODE")
    readonly property var _rcRate: _fact("RC_RATE")
    readonly property var _options: _fact("OPTIONS")
    function _existing(prefix, suffix) {
        const list = []
        if (!controller) {
            return list
        }
        for (let n = 1; n <= 32; n++) {
            if (controller.parameterExists(-1, prefix + n + suffix)) {
                list.push(n)
            }
        }
        return list
    }
    readonly property var _rcChannels: _existing("RC", "_OPTION")
    readonly property var _servoChannels: _existing("SERVO", "_FUNCTION")

    ConfigSection {
        Layout.fillWidth: true
        heading: qsTr("Gimbal Type")
        ColumnLayout {
            Layout.fillWidth: true
            LabelledFactComboBox {
                objectName: "gimbal_type"
                Layout.fillWidth: true
                label: qsTr("Gimbal Type")
                fact: root._type
                indexModel: false
            }
            LabelledFactComboBox {
                Layout.fillWidth: true
                visible: !!root._defaultMode
                label: qsTr("Default Mode")
                fact: root._defaultMode
                indexModel: false
            }
            OBKLabel {
                objectName: "gimbal_reboot"
                visible: !root._defaultMode && !!root._type && root._type.rawValue !== 0
                text: qsTr("Gimbal settings will be available after rebooting the vehicle.")
            }
        }
    }

    // The rest needs the parameters a configured mount brings after a reboot.
    ColumnLayout {
        Layout.fillWidth: true
        visible: !!root._defaultMode
        spacing: ScreenTools.defaultFontPixelHeight

        Repeater {
            model: [
                { heading: qsTr("Neutral Position"), rows: [[qsTr("Pitch"), "NEUTRAL_Y"], [qsTr("Yaw"), "NEUTRAL_Z"], [qsTr("Roll"), "NEUTRAL_X"]] },
                { heading: qsTr("Retracted Position"), rows: [[qsTr("Pitch"), "RETRACT_Y"], [qsTr("Yaw"), "RETRACT_Z"], [qsTr("Roll"), "RETRACT_X"]] },
                { heading: qsTr("Axis Constraints"),
                  rows: [[qsTr("Pitch") + " " + qsTr("Min Angle"), "PITCH_MIN"], [qsTr("Pitch") + " " + qsTr("Max Angle"), "PITCH_MAX"],
                         [qsTr("Yaw") + " " + qsTr("Min Angle"), "YAW_MIN"], [qsTr("Yaw") + " " + qsTr("Max Angle"), "YAW_MAX"],
                         [qsTr("Roll") + " " + qsTr("Min Angle"), "ROLL_MIN"], [qsTr("Roll") + " " + qsTr("Max Angle"), "ROLL_MAX"]] }
            ]
            ConfigSection {
                id: _axes
                required property var modelData
                Layout.fillWidth: true
                heading: modelData.heading
                ColumnLayout {
                    Repeater {
                        model: _axes.modelData.rows.filter(row => !!root._fact(row[1]))
                        LabelledFactTextField {
                            required property var modelData
                            Layout.fillWidth: true
                            label: modelData[0]
                            fact: root._fact(modelData[1])
                        }
                    }
                }
            }
        }

        ConfigSection {
            Layout.fillWidth: true
            heading: qsTr("RC Targetting")
            ColumnLayout {
                Layout.fillWidth: true
                Repeater {
                    model: [{ label: qsTr("Pitch"), option: 213 }, { label: qsTr("Yaw"), option: 214 }, { label: qsTr("Roll"), option: 212 }]
                    APMChannelChoice {
                        required property var modelData
                        controller: root.controller
                        objectName: "gimbal_rc_" + modelData.option
                        label: modelData.label
                        prefix: "RC"
                        suffix: "_OPTION"
                        channelList: root._rcChannels
                        value: modelData.option
                    }
                }
                RowLayout {
                    visible: !!root._rcRate
                    OBKRadioButton {
                        text: qsTr("Angle Control")
                        checked: !!root._rcRate && root._rcRate.rawValue === 0
                        onClicked: root._rcRate.rawValue = 0
                    }
                    OBKRadioButton {
                        text: qsTr("Rate Control")
                        checked: !!root._rcRate && root._rcRate.rawValue !== 0
                        onClicked: root._rcRate.rawValue = 90
                    }
                }
                LabelledFactTextField {
                    Layout.fillWidth: true
                    visible: !!root._rcRate
                    label: qsTr("Rate")
                    fact: root._rcRate
                }
            }
        }

        ConfigSection {
            Layout.fillWidth: true
            visible: !!root._type && root._type.rawValue === 1
            heading: qsTr("Servo Controlled Gimbal")
            GridLayout {
                columns: 5
                columnSpacing: ScreenTools.defaultFontPixelWidth * 2
                Repeater {
                    model: [{ label: qsTr("Pitch"), func: 7, lead: "LEAD_PTCH" }, { label: qsTr("Yaw"), func: 6, lead: "" },
                            { label: qsTr("Roll"), func: 8, lead: "LEAD_RLL" }]
                    ColumnLayout {
                        id: _axis
                        required property var modelData
                        Layout.columnSpan: 5
                        readonly property int _channel: _output.current
                        function _servo(ending) {
                            const name = "SERVO" + _channel + "_" + ending
                            return _channel > 0 && !!root.controller && root.controller.parameterExists(-1, name) ? root.controller.getParameterFact(-1, name, false) : null
                        }
                        OBKLabel { text: _axis.modelData.label; font.bold: true }
                        APMChannelChoice {
                            id: _output
                            controller: root.controller
                            objectName: "gimbal_servo_" + _axis.modelData.func
                            label: qsTr("Output Channel")
                            prefix: "SERVO"
                            suffix: "_FUNCTION"
                            channelList: root._servoChannels
                            value: _axis.modelData.func
                        }
                        RowLayout {
                            enabled: _axis._channel > 0
                            objectName: "gimbal_servoFields_" + _axis.modelData.func
                            FactCheckBox { text: qsTr("Servo Reversed"); fact: _axis._servo("REVERSED") }
                            OBKLabel { text: qsTr("Min PWM") }
                            FactTextField { fact: _axis._servo("MIN") }
                            OBKLabel { text: qsTr("Max PWM") }
                            FactTextField { fact: _axis._servo("MAX") }
                        }
                        LabelledFactTextField {
                            Layout.fillWidth: true
                            visible: _axis.modelData.lead !== "" && !!root._fact(_axis.modelData.lead)
                            label: qsTr("Stabilization Lead")
                            fact: _axis.modelData.lead !== "" ? root._fact(_axis.modelData.lead) : null
                        }
                    }
                }
            }
        }
    }
}
