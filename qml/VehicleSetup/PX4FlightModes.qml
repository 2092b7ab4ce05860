import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// PX4's flight modes: the mode channel, the six mode slots (the one the switch selects in yellow)
// and the channels of the other switches.
SetupPage {
    id: root
    objectName: "px4FlightModes"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent

        RowLayout {
            width: root.availableWidth
            spacing: ScreenTools.defaultFontPixelWidth * 2

            PX4SimpleFlightModesController { id: _controller }

            readonly property var _vehicle: _controller.vehicle
            readonly property bool _fixedWing: !!_vehicle && _vehicle.fixedWing
            readonly property bool _vtol: !!_vehicle && _vehicle.vtol
            readonly property var _switches: {
                const list = [["RC_MAP_ARM_SW", "RC_ARMSWITCH_TH"], ["RC_MAP_GEAR_SW", "RC_GEAR_TH"],
                              ["RC_MAP_KILL_SW", "RC_KILLSWITCH_TH"], ["RC_MAP_LOITER_SW", "RC_LOITER_TH"],
                              ["RC_MAP_OFFB_SW", "RC_OFFB_TH"], ["RC_MAP_RETURN_SW", "RC_RETURN_TH"]]
                if (_vtol) {
                    list.push(["RC_MAP_TRANS_SW", "RC_TRANS_TH"])
                }
                if (_fixedWing) {
                    list.push(["RC_MAP_FLAPS", ""])
                }
                return list.filter(entry => _controller.parameterExists(-1, entry[0]))
            }

            function _fact(name) {
                return name !== "" && _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name, false) : null
            }
            function _switchActive(channelFact, thresholdName) {
                const channel = channelFact ? channelFact.rawValue - 1 : -1
                if (channel < 0 || channel >= _controller.rcChannelValues.length) {
                    return false
                }
                const thresholdFact = _fact(thresholdName)
                const threshold = thresholdFact ? thresholdFact.rawValue : 0.5
                const pwm = 1000 + 1000 * threshold
                const value = _controller.rcChannelValues[channel]
                return threshold >= 0 ? value > pwm : value <= pwm
            }

            ConfigSection {
                objectName: "px4FlightModes_modes"
                Layout.alignment: Qt.AlignTop
                visible: root.sectionNameFilter === "" || root.sectionNameFilter === qsTr("Flight Modes")
                heading: qsTr("Flight Mode Settings")

                GridLayout {
                    columns: 2
                    OBKLabel { text: qsTr("Mode Channel") }
                    FactComboBox {
                        objectName: "px4FlightModes_channel"
                        fact: _fact("RC_MAP_FLTMODE")
                        indexModel: false
                        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 20
                    }
                    Repeater {
                        model: 6
                        OBKLabel {
                            required property int index
                            Layout.row: index + 1
                            Layout.column: 0
                            text: qsTr("Flight Mode %1").arg(index + 1)
                            color: _controller.activeFlightMode === index + 1 ? "yellow" : _palette.text
                        }
                    }
                    Repeater {
                        model: 6
                        FactComboBox {
                            required property int index
                            objectName: "px4FlightModes_mode" + (index + 1)
                            Layout.row: index + 1
                            Layout.column: 1
                            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 20
                            fact: _fact("COM_FLTMODE" + (index + 1))
                            indexModel: false
                        }
                    }
                }
            }

            ConfigSection {
                objectName: "px4FlightModes_switches"
                Layout.alignment: Qt.AlignTop
                visible: root.sectionNameFilter === "" || root.sectionNameFilter === qsTr("Switch Settings")
                heading: qsTr("Switch Settings")

                ColumnLayout {
                    GridLayout {
                        columns: 2
                        Repeater {
                            model: _switches
                            OBKLabel {
                                required property var modelData
                                required property int index
                                readonly property var _channelFact: _fact(modelData[0])
                                Layout.row: index
                                Layout.column: 0
                                text: _channelFact ? _channelFact.shortDescription : ""
                                color: _switchActive(_channelFact, modelData[1]) ? "yellow" : _palette.text
                            }
                        }
                        Repeater {
                            model: _switches
                            FactComboBox {
                                required property var modelData
                                required property int index
                                Layout.row: index
                                Layout.column: 1
                                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 20
                                fact: _fact(modelData[0])
                                indexModel: false
                            }
                        }
                    }
                    RCChannelMonitor { twoColumn: true; Layout.fillWidth: true }
                }
            }

            OBKPalette { id: _palette }
        }
    }
}
