import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// ArduPilot's flight-mode page: the mode of each switch position, the live position, the simple
// modes and the channel options.
SetupPage {
    id: root
    objectName: "apmFlightModesComponent"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent

        ColumnLayout {
            id: _page
            width: root.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight

            APMFlightModesComponentController { id: _controller }

            readonly property bool _haveChannelParam: _controller.parameterExists(-1, _controller.modeChannelParam)
            readonly property var _pwmRanges: ["PWM 0 - 1230", "PWM 1231 - 1360", "PWM 1361 - 1490", "PWM 1491 - 1620",
                                               "PWM 1621 - 1749", "PWM 1750 +"]

            ConfigSection {
                Layout.fillWidth: true
                heading: qsTr("Flight Mode Settings") + (_page._haveChannelParam ? "" : qsTr(" (Channel 5)"))

                ColumnLayout {
                    LabelledComboBox {
                        objectName: "flightModes_channel"
                        visible: _page._haveChannelParam
                        label: qsTr("Flight mode channel:")
                        readonly property var _fact: _page._haveChannelParam ? _controller.getParameterFact(-1, _controller.modeChannelParam) : null
                        model: [qsTr("Not assigned"), qsTr("Channel 1"), qsTr("Channel 2"), qsTr("Channel 3"), qsTr("Channel 4"),
                                qsTr("Channel 5"), qsTr("Channel 6"), qsTr("Channel 7"), qsTr("Channel 8")]
                        currentIndex: _fact ? _fact.rawValue : 0
                        onActivated: (index) => { if (_fact) _fact.rawValue = index }
                    }

                    ColumnLayout {
                        Repeater {
                            model: 6
                            delegate: RowLayout {
                                required property int index
                                readonly property string _param: _controller.modeParamPrefix + (index + 1)
                                OBKLabel {
                                    objectName: "flightModes_label" + (index + 1)
                                    text: qsTr("Flight Mode %1").arg(index + 1)
                                    font.bold: _controller.activeFlightMode === index + 1
                                    color: _controller.activeFlightMode === index + 1 ? "yellow" : _palette.text
                                }
                                FactComboBox {
                                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 18
                                    fact: _controller.parameterExists(-1, parent._param) ? _controller.getParameterFact(-1, parent._param) : null
                                    indexModel: false
                                }
                                OBKLabel { text: _page._pwmRanges[index] }
                                OBKCheckBox {
                                    visible: _controller.simpleMode === APMFlightModesComponentController.SimpleModeCustom
                                    text: qsTr("Simple")
                                    checked: !!_controller.simpleModeEnabled[index]
                                    onClicked: _controller.setSimpleMode(index, checked)
                                }
                                OBKCheckBox {
                                    visible: _controller.simpleMode === APMFlightModesComponentController.SimpleModeCustom
                                    text: qsTr("Super-Simple")
                                    checked: !!_controller.superSimpleModeEnabled[index]
                                    onClicked: _controller.setSuperSimpleMode(index, checked)
                                }
                            }
                        }
                    }

                    LabelledComboBox {
                        objectName: "flightModes_simpleMode"
                        visible: _controller.simpleModesSupported
                        label: qsTr("Simple Mode")
                        model: _controller.simpleModeNames
                        currentIndex: _controller.simpleMode
                        onActivated: (index) => { _controller.simpleMode = index }
                    }
                }
            }

            ConfigSection {
                Layout.fillWidth: true
                heading: qsTr("Switch Options")

                ColumnLayout {
                    Repeater {
                        model: _controller.parameterExists(-1, "CH7_OPT") ? [7, 8, 9, 10, 11, 12] : [6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]
                        ColumnLayout {
                            id: _option
                            required property int modelData
                            readonly property string _param: "RC" + modelData + "_OPTION"
                            readonly property var _fact: _controller.parameterExists(-1, _param) ? _controller.getParameterFact(-1, _param) : null
                            // Without the firmware's description of the option (a version older than
                            // its parameters, or none reported) there is nothing to choose from: the
                            // option's number is shown and edited instead of an empty box.
                            readonly property bool _choices: !!_fact && _fact.enumStrings.length > 0
                            Layout.fillWidth: true
                            visible: !!_fact

                            LabelledFactComboBox {
                                objectName: "flightModes_channelOption" + _option.modelData
                                Layout.fillWidth: true
                                visible: _option._choices
                                label: qsTr("Channel option %1 :").arg(_option.modelData)
                                fact: _option._choices ? _option._fact : null
                                indexModel: false
                            }
                            LabelledFactTextField {
                                objectName: "flightModes_channelOptionValue" + _option.modelData
                                Layout.fillWidth: true
                                visible: !!_option._fact && !_option._choices
                                label: qsTr("Channel option %1 :").arg(_option.modelData)
                                fact: _option._choices ? null : _option._fact
                            }
                        }
                    }
                }
            }

            OBKPalette { id: _palette }
        }
    }
}
