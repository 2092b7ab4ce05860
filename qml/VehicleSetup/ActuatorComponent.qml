import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The actuator configuration of a vehicle that describes its actuators: geometry tables and the
// drawn vehicle, actuator testing, configuration actions and the output channels.
SetupPage {
    id: root
    objectName: "actuatorComponent"
    pageComponent: _pageComponent
    showAdvanced: true

    readonly property var _actuators: globals.activeVehicle ? globals.activeVehicle.actuators : null

    Component {
        id: _pageComponent

        RowLayout {
            id: _page
            spacing: ScreenTools.defaultFontPixelWidth * 4

            OBKPalette { id: _palette }

            readonly property var _actuators: root._actuators
            readonly property var _mixer: _actuators ? _actuators.mixer : null
            readonly property var _test: _actuators ? _actuators.actuatorTest : null
            readonly property bool _isMultirotor: _actuators ? _actuators.isMultirotor : false
            readonly property bool _assigning: _actuators ? _actuators.motorAssignmentActive : false
            property bool _safetySwitch: false

            // ---- Left column: geometry, image, testing, actions
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                spacing: ScreenTools.defaultFontPixelHeight / 2

                RowLayout {
                    visible: _page._mixer && _page._mixer.groups.count > 0
                    OBKLabel {
                        font.bold: true
                        text: qsTr("Geometry") + (_page._mixer && _page._mixer.title !== "" ? ": " + _page._mixer.title : "")
                    }
                    OBKLabel {
                        visible: _page._mixer && _page._mixer.helpUrl !== ""
                        objectName: "actuatorGeometryHelp"
                        text: "<a href=\"" + (_page._mixer ? _page._mixer.helpUrl : "") + "\">?</a>"
                        // Styled, not rich, text: rich text draws its links in a dark blue of its
                        // own that could not be read on the dark palette.
                        textFormat: Text.StyledText
                        linkColor: _palette.buttonHighlight
                        onLinkActivated: (link) => Qt.openUrlExternally(link)
                    }
                }

                ColumnLayout {
                    objectName: "actuatorGeometryPanel"
                    visible: _page._mixer && _page._mixer.groups.count > 0
                    enabled: !_page._safetySwitch && !_page._assigning

                    Repeater {
                        model: _page._mixer ? _page._mixer.groups : []

                        ColumnLayout {
                            required property var object
                            readonly property var _group: object

                            RowLayout {
                                OBKLabel { font.bold: true; text: _group.label }
                                ActuatorFact {
                                    visible: !!_group.countParam
                                    fact: _group.countParam ? _group.countParam.fact : null
                                }
                            }
                            RowLayout {
                                OBKLabel { text: ""; Layout.minimumWidth: ScreenTools.defaultFontPixelWidth * 16 }
                                Repeater {
                                    model: _group.channelConfigs
                                    OBKLabel {
                                        required property var object
                                        text: object.label
                                        visible: object.visible && (root.advanced || !object.advanced)
                                    }
                                }
                            }
                            Repeater {
                                model: _group.channels
                                RowLayout {
                                    required property var object
                                    readonly property var _channel: object
                                    OBKLabel {
                                        text: _channel.label + ":"
                                        Layout.minimumWidth: ScreenTools.defaultFontPixelWidth * 16
                                    }
                                    Repeater {
                                        model: _channel.configInstances
                                        ActuatorFact {
                                            required property var object
                                            fact: object.fact
                                            visible: object.config.visible && (root.advanced || !object.config.advanced) && object.visible
                                            enabled: object.enabled
                                        }
                                    }
                                }
                            }
                            Repeater {
                                model: _group.configParams
                                RowLayout {
                                    required property var object
                                    visible: root.advanced || !object.advanced
                                    OBKLabel { text: object.label + ":" }
                                    ActuatorFact { fact: object.fact }
                                }
                            }
                        }
                    }
                }

                Image {
                    id: _geometryImage
                    objectName: "actuatorGeometryImage"
                    visible: _page._isMultirotor
                    readonly property real _size: ScreenTools.defaultFontPixelHeight * 9
                    Layout.preferredWidth: _size
                    Layout.preferredHeight: _size
                    sourceSize.width: _size
                    sourceSize.height: _size
                    cache: false
                    source: _page._actuators ? "image://actuators/geometry" + _page._actuators.imageRefreshFlag : ""
                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton
                        onClicked: (mouse) => _page._actuators.imageClicked(Qt.size(width, height), mouse.x, mouse.y)
                    }
                }

                OBKLabel { font.bold: true; text: qsTr("Actuator Testing") }

                OBKLabel {
                    visible: !_page._test || _page._test.actuators.count === 0
                    text: qsTr("Configure some outputs in order to test them.")
                }

                ColumnLayout {
                    visible: _page._test && _page._test.actuators.count > 0

                    RowLayout {
                        Switch {
                            id: _safety
                            objectName: "actuatorTestingSwitch"
                            enabled: !_page._assigning && !(_page._test && _page._test.hadFailure)
                            checked: _page._safetySwitch
                            onToggled: _page._setSafety(checked)
                        }
                        OBKLabel {
                            color: _palette.warningText
                            text: _page._safetySwitch ? qsTr("Careful: Actuator sliders are enabled")
                                                      : qsTr("Propellers are removed - Enable sliders")
                        }
                    }

                    Row {
                        id: _sliders
                        spacing: ScreenTools.defaultFontPixelWidth * 2
                        enabled: _page._safetySwitch

                        ActuatorSlider {
                            id: _allMotors
                            visible: !!(_page._test && _page._test.allMotorsActuator)
                            channel: _page._test ? _page._test.allMotorsActuator : null
                            onActuatorValueChanged: (value) => {
                                _allMotors.stopSending()
                                for (let i = 0; i < _channelSliders.count; ++i) {
                                    const slider = _channelSliders.itemAt(i)
                                    if (slider && slider.channel.isMotor) {
                                        slider.value = _allMotors.value
                                    }
                                }
                            }
                        }

                        Repeater {
                            id: _channelSliders
                            model: _page._test ? _page._test.actuators : []
                            ActuatorSlider {
                                required property var object
                                required property int index
                                channel: object
                                onActuatorValueChanged: (value) => {
                                    if (isNaN(value)) {
                                        _page._test.stopControl(index)
                                        stop()
                                    } else {
                                        _page._test.setChannelTo(index, value)
                                    }
                                }
                            }
                        }
                    }
                }

                Flow {
                    visible: _page._actuators && _page._actuators.actuatorActions.count > 0
                    enabled: !_page._safetySwitch && !_page._assigning
                    spacing: ScreenTools.defaultFontPixelWidth
                    Repeater {
                        model: _page._actuators ? _page._actuators.actuatorActions : []
                        OBKButton {
                            required property var object
                            text: object.label
                            onClicked: _actionMenu.popup()
                            Menu {
                                id: _actionMenu
                                Repeater {
                                    model: object.actions
                                    MenuItem {
                                        required property var object
                                        text: object.label
                                        onTriggered: object.trigger()
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // ---- Right column: outputs
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                spacing: ScreenTools.defaultFontPixelHeight / 2

                OBKLabel { font.bold: true; text: qsTr("Actuator Outputs") }
                OBKLabel {
                    visible: _page._actuators && _page._actuators.hasUnsetRequiredFunctions
                    color: _palette.warningText
                    text: qsTr("One or more actuator still needs to be assigned to an output.")
                }
                TabBar {
                    id: _tabs
                    Repeater {
                        model: _page._actuators ? _page._actuators.actuatorOutputs : []
                        TabButton {
                            required property var object
                            text: "   " + object.label + "   "
                            width: implicitWidth
                        }
                    }
                    onCurrentIndexChanged: if (_page._actuators) _page._actuators.selectActuatorOutput(currentIndex)
                }

                readonly property var _output: _page._actuators ? _page._actuators.selectedActuatorOutput : null

                RowLayout {
                    visible: _page._isMultirotor
                    enabled: !_page._safetySwitch
                    OBKButton {
                        objectName: "identifyMotorsButton"
                        visible: !_page._assigning && parent.parent._output && parent.parent._output.groupsVisible
                        enabled: _page._actuators && _page._actuators.motorAssignmentEnabled
                        text: qsTr("Identify & Assign Motors")
                        onClicked: {
                            if (_page._actuators.initMotorAssignment()) {
                                Orbisk.showMessageDialog(root, qsTr("Motor Order Identification and Assignment"),
                                                         _page._actuators.motorAssignmentMessage,
                                                         Dialog.Yes | Dialog.No,
                                                         function() { _page._actuators.startMotorAssignment() })
                            } else {
                                Orbisk.showMessageDialog(root, qsTr("Error"), _page._actuators.motorAssignmentMessage)
                            }
                        }
                    }
                    OBKButton {
                        visible: _page._assigning
                        text: qsTr("Spin Motor Again")
                        onClicked: _page._actuators.spinCurrentMotor()
                    }
                    OBKButton {
                        visible: _page._assigning
                        text: qsTr("Abort")
                        onClicked: _page._actuators.abortMotorAssignment()
                    }
                }

                ColumnLayout {
                    id: _outputPanel
                    objectName: "actuatorOutputPanel"
                    enabled: !_page._safetySwitch && !_page._assigning
                    readonly property var _output: parent._output

                    RowLayout {
                        visible: _outputPanel._output && !!_outputPanel._output.enableParam
                        OBKLabel { text: _outputPanel._output && _outputPanel._output.enableParam ? _outputPanel._output.enableParam.label + ":" : "" }
                        ActuatorFact { fact: _outputPanel._output && _outputPanel._output.enableParam ? _outputPanel._output.enableParam.fact : null }
                    }

                    Repeater {
                        model: _outputPanel._output ? _outputPanel._output.subgroups : []
                        ColumnLayout {
                            required property var object
                            readonly property var _subgroup: object
                            visible: _outputPanel._output.groupsVisible

                            RowLayout {
                                visible: _subgroup.label !== ""
                                OBKLabel { font.bold: true; text: _subgroup.label }
                                ActuatorFact {
                                    visible: !!_subgroup.primaryParam
                                    fact: _subgroup.primaryParam ? _subgroup.primaryParam.fact : null
                                }
                            }
                            RowLayout {
                                OBKLabel { text: ""; Layout.minimumWidth: ScreenTools.defaultFontPixelWidth * 12 }
                                Repeater {
                                    model: _subgroup.channelConfigs
                                    OBKLabel {
                                        required property var object
                                        text: object.label
                                        visible: object.visible && (root.advanced || !object.advanced)
                                    }
                                }
                            }
                            Repeater {
                                model: _subgroup.channels
                                RowLayout {
                                    required property var object
                                    readonly property var _channel: object
                                    OBKLabel {
                                        text: _channel.label + ":"
                                        Layout.minimumWidth: ScreenTools.defaultFontPixelWidth * 12
                                    }
                                    Repeater {
                                        model: _channel.configInstances
                                        ActuatorFact {
                                            required property var object
                                            objectName: "actuatorOutputCell"
                                            fact: object.fact
                                            visible: object.config.visible && (root.advanced || !object.config.advanced)
                                        }
                                    }
                                }
                            }
                            Repeater {
                                model: _subgroup.configParams
                                RowLayout {
                                    required property var object
                                    OBKLabel { text: object.label + ":" }
                                    ActuatorFact { fact: object.fact }
                                }
                            }
                        }
                    }
                    Repeater {
                        model: _outputPanel._output ? _outputPanel._output.configParams : []
                        RowLayout {
                            required property var object
                            OBKLabel { text: object.label + ":" }
                            ActuatorFact { fact: object.fact }
                        }
                    }
                    Repeater {
                        model: _outputPanel._output ? _outputPanel._output.notes : []
                        OBKLabel {
                            required property var modelData
                            color: _palette.warningText
                            text: modelData
                        }
                    }
                }
            }

            function _setSafety(on) {
                if (!on) {
                    _allMotors.stop()
                    for (let i = 0; i < _channelSliders.count; ++i) {
                        const slider = _channelSliders.itemAt(i)
                        if (slider) {
                            slider.stop()
                        }
                    }
                }
                _safetySwitch = on
                if (_test) {
                    _test.setActive(on)
                }
            }

            Connections {
                target: _page._test
                function onHadFailureChanged() {
                    if (_page._test.hadFailure && _page._safetySwitch) {
                        _page._setSafety(false)
                    }
                }
            }
        }
    }
}
