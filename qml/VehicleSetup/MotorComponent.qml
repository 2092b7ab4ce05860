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
    // An ArduPilot plane tests only a QuadPlane's lift motors, as many as its frame class has.
    readonly property bool _arduPilotPlane: !!_vehicle && _vehicle.motorCount === -1 && _vehicle.apmFirmware
                                            && (_vehicle.fixedWing || _vehicle.vtol)
    readonly property var _quadPlaneMotors: ({ 1: 4, 2: 6, 3: 8, 4: 8, 5: 6, 7: 3, 12: 12, 14: 10 })

    Component {
        id: _pageComponent

        ColumnLayout {
            id: _page
            width: root.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight

            FactPanelController { id: _controller }

            function _parameter(name) {
                return _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name, false).rawValue : undefined
            }

            // The frame's own count when known; a PX4 airframe's rotors (fixed wing and VTOL alike);
            // a rover's outputs; a QuadPlane's lift motors; 0 where the vehicle has no motor test;
            // else eight, with the warning that the count is not known.
            readonly property var _px4Rotors: root._vehicle && root._vehicle.px4Firmware ? _parameter("CA_ROTOR_COUNT") : undefined
            readonly property bool _quadPlane: root._arduPilotPlane && _parameter("Q_ENABLE") === 1
            readonly property int _motorCount: {
                if (!root._vehicle) {
                    return 0
                }
                if (root._vehicle.motorCount !== -1) {
                    return root._vehicle.motorCount
                }
                if (root._rover) {
                    return root._roverOutputs.length
                }
                if (_px4Rotors !== undefined) {
                    return _px4Rotors
                }
                if (root._arduPilotPlane) {
                    return _quadPlane ? (root._quadPlaneMotors[_parameter("Q_FRAME_CLASS")] ?? 0) : 0
                }
                return 8
            }
            readonly property bool _countUnknown: !!root._vehicle && root._vehicle.motorCount === -1 && !root._rover
                                                  && _px4Rotors === undefined && !root._arduPilotPlane
            readonly property string _notAvailable: {
                if (!root._vehicle || _motorCount > 0) {
                    return ""
                }
                if (_px4Rotors !== undefined) {
                    return qsTr("Motor test is not available: this airframe has no motors set up (CA_ROTOR_COUNT is 0).")
                }
                if (root._arduPilotPlane && !_quadPlane) {
                    return qsTr("Motor test is not available: an ArduPilot plane tests only the lift motors of a QuadPlane, and QuadPlane is not enabled (Q_ENABLE).")
                }
                return qsTr("Motor test is not available for this QuadPlane frame class (Q_FRAME_CLASS).")
            }

            function _test(motor) {
                const throttle = _throttle.value
                root._vehicle.motorTest(motor, throttle, throttle === 0 ? 0 : 3, true)
            }

            OBKLabel {
                objectName: "motorComponent_notAvailable"
                Layout.fillWidth: true
                visible: _page._notAvailable !== ""
                wrapMode: Text.WordWrap
                text: _page._notAvailable
            }
            OBKLabel {
                visible: _page._motorCount > 0
                text: qsTr("Make sure you remove all props.")
            }
            OBKLabel {
                objectName: "motorComponent_countUnknown"
                visible: _page._countUnknown
                color: "red"
                text: qsTr("Warning: Unable to determine motor count")
            }

            RowLayout {
                visible: _page._motorCount > 0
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
                visible: _page._motorCount > 0
                Layout.fillWidth: true
                spacing: ScreenTools.defaultFontPixelWidth
                Repeater {
                    model: _page._motorCount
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
                        for (let motor = 1; motor <= _page._motorCount; motor++) {
                            _page._test(motor)
                        }
                    }
                }
                OBKButton {
                    text: qsTr("Stop")
                    enabled: _safety.checked && !!root._vehicle
                    onClicked: {
                        for (let motor = 1; motor <= _page._motorCount; motor++) {
                            root._vehicle.motorTest(motor, 0, 0, true)
                        }
                    }
                }
            }

            RowLayout {
                visible: _page._motorCount > 0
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
