import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// ArduPilot's servo output page: each output's live position, function, limits, trim and direction.
SetupPage {
    id: root
    objectName: "apmServoComponent"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent

        ColumnLayout {
            id: _page
            width: root.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight

            ServoOutputMonitorController { id: _controller }
            OBKPalette { id: _palette }

            function _fact(name) {
                return _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name, false) : null
            }

            // Live output values, by output index.
            property var _pwm: []
            Connections {
                target: _controller
                function onServoValueChanged(servo, pwmValue) {
                    const values = _page._pwm.slice()
                    values[servo] = pwmValue
                    _page._pwm = values
                }
            }

            OBKLabel { text: qsTr("Configure ArduPilot servo outputs.") }

            ConfigSection {
                Layout.fillWidth: true
                heading: qsTr("Servo Outputs")

                GridLayout {
                    columns: 7
                    columnSpacing: ScreenTools.defaultFontPixelWidth
                    rowSpacing: ScreenTools.defaultFontPixelHeight / 4

                    OBKLabel { text: "#" }
                    OBKLabel { text: qsTr("Position") }
                    OBKLabel { text: qsTr("Function") }
                    OBKLabel { text: qsTr("Min") }
                    OBKLabel { text: qsTr("Trim") }
                    OBKLabel { text: qsTr("Max") }
                    OBKLabel { text: qsTr("Reversed") }

                    Repeater {
                        model: 16 * 7

                        Loader {
                            required property int index
                            readonly property int output: Math.floor(index / 7) + 1
                            readonly property int column: index % 7
                            readonly property string prefix: "SERVO" + output + "_"
                            active: !!_page._fact(prefix + "FUNCTION")
                            visible: active
                            sourceComponent: [_numberCell, _positionCell, _functionCell, _valueCell, _valueCell, _valueCell, _reversedCell][column]
                            readonly property string valueParam: ["", "", "", "MIN", "TRIM", "MAX", ""][column]
                        }
                    }
                }
            }

            Component {
                id: _numberCell
                OBKLabel { text: String(parent.output) }
            }

            Component {
                id: _positionCell
                RowLayout {
                    readonly property int _output: parent.output
                    readonly property var _min: _page._fact("SERVO" + _output + "_MIN")
                    readonly property var _max: _page._fact("SERVO" + _output + "_MAX")
                    readonly property int _value: _page._pwm[_output - 1] === undefined ? -1 : _page._pwm[_output - 1]
                    readonly property bool _known: _value >= 0 && !!_min && !!_max && _max.rawValue > _min.rawValue
                    objectName: "servo_position" + _output
                    Rectangle {
                        implicitWidth: ScreenTools.defaultFontPixelWidth * 12
                        implicitHeight: ScreenTools.defaultFontPixelHeight * 0.6
                        color: _palette.windowShade
                        border.color: _palette.text
                        Rectangle {
                            visible: parent.parent._known
                            width: parent.width * Math.min(1, Math.max(0, parent.parent._known ? (parent.parent._value - parent.parent._min.rawValue) / (parent.parent._max.rawValue - parent.parent._min.rawValue) : 0))
                            height: parent.height
                            color: _palette.colorGreen
                        }
                    }
                    OBKLabel { text: parent._known ? String(parent._value) : "-" }
                }
            }

            Component {
                id: _functionCell
                FactComboBox {
                    fact: _page._fact(parent.prefix + "FUNCTION")
                    indexModel: false
                }
            }

            Component {
                id: _valueCell
                RowLayout {
                    id: _cell
                    readonly property var _fact: _page._fact(parent.prefix + parent.valueParam)
                    function _step(delta) {
                        if (_fact) {
                            _fact.rawValue = _fact.rawValue + delta
                        }
                    }
                    component Stepper: OBKButton {
                        property int delta
                        signal step(int delta)
                        implicitWidth: ScreenTools.defaultFontPixelWidth * 3
                        autoRepeat: true
                        // Held for 350 ms, a press repeats every 80 ms.
                        autoRepeatDelay: 350
                        autoRepeatInterval: 80
                        onClicked: step(delta)
                    }
                    Stepper { text: "-"; delta: -1; onStep: (d) => _cell._step(d) }
                    FactTextField { fact: _cell._fact; showUnits: false; implicitWidth: ScreenTools.defaultFontPixelWidth * 8 }
                    Stepper { text: "+"; delta: 1; onStep: (d) => _cell._step(d) }
                }
            }

            Component {
                id: _reversedCell
                FactCheckBox {
                    readonly property var _f: _page._fact(parent.prefix + "REVERSED")
                    fact: _f ? _f : null
                    visible: !!_f
                }
            }
        }
    }
}
