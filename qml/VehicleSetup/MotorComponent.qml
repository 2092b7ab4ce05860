import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The manual motor test: a throttle, one button per motor, all and stop, behind a safety switch.
SetupPage {
    id: root
    objectName: "motorComponent"
    pageComponent: _pageComponent

    // Motors are lettered from "A" instead of numbered from 1.
    property bool userLetterMotorIndices: false

    readonly property var _vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null
    // A rover has no motor count of its frame: its motor test drives its output functions, numbered by
    // the autopilot's test order (1 throttle, 2 steering, 3 left and 4 right throttle of skid steering).
    readonly property var _roverOutputs: [qsTr("Throttle"), qsTr("Steering"), qsTr("Throttle Left"), qsTr("Throttle Right")]
    readonly property bool _rover: !!_vehicle && _vehicle.motorCount === -1 && _vehicle.rover
    readonly property int _motorCount: _vehicle && _vehicle.motorCount !== -1 ? _vehicle.motorCount
                                                                              : (_rover ? _roverOutputs.length : 8)

    Component {
        id: _pageComponent

        ColumnLayout {
            id: _page
            width: root.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight

            FactPanelController { id: _controller }

            function _test(motor) {
                const throttle = _throttle.value
                root._vehicle.motorTest(motor, throttle, throttle === 0 ? 0 : 3, true)
            }

            OBKLabel { text: qsTr("Make sure you remove all props.") }
            OBKLabel {
                objectName: "motorComponent_countUnknown"
                visible: !!root._vehicle && root._vehicle.motorCount === -1 && !root._rover
                color: "red"
                text: qsTr("Warning: Unable to determine motor count")
            }

            RowLayout {
                OBKLabel { text: qsTr("Throttle") }
                OBKSlider {
                    id: _throttle
                    objectName: "motorComponent_throttle"
                    from: 0
                    to: 100
                    stepSize: 5
                    enabled: _safety.checked
                }
                OBKLabel { text: Math.round(_throttle.value) + " %" }
            }

            Flow {
                Layout.fillWidth: true
                spacing: ScreenTools.defaultFontPixelWidth
                Repeater {
                    model: root._motorCount
                    OBKButton {
                        required property int index
                        objectName: "motorComponent_motor" + (index + 1)
                        enabled: _safety.checked && !!root._vehicle
                        text: root._rover ? root._roverOutputs[index]
                                          : root.userLetterMotorIndices ? String.fromCharCode(65 + index) : String(index + 1)
                        onClicked: _page._test(index + 1)
                    }
                }
                OBKButton {
                    text: qsTr("All")
                    enabled: _safety.checked && !!root._vehicle
                    onClicked: {
                        for (let motor = 1; motor <= root._motorCount; motor++) {
                            _page._test(motor)
                        }
                    }
                }
                OBKButton {
                    text: qsTr("Stop")
                    enabled: _safety.checked && !!root._vehicle
                    onClicked: {
                        for (let motor = 1; motor <= root._motorCount; motor++) {
                            root._vehicle.motorTest(motor, 0, 0, true)
                        }
                    }
                }
            }

            RowLayout {
                OBKCheckBoxSlider {
                    id: _safety
                    objectName: "motorComponent_safety"
                    onCheckedChanged: {
                        if (!checked) {
                            _throttle.value = 0
                        }
                    }
                }
                OBKLabel {
                    text: _safety.checked ? qsTr("Careful : Motors are enabled") : qsTr("Propellers are removed - Enable slider and motors")
                }
            }
        }
    }
}
