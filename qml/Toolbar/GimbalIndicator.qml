import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The active gimbal of the vehicle's gimbal manager: where it points and who controls it. Its
// page centres it, locks or frees its yaw, retracts it, takes or gives up control, chooses the
// active gimbal and holds the on-screen, keyboard and joystick control settings. Hidden while the
// vehicle has no gimbal.
ToolBarIndicator {
    id: control

    property var vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null

    readonly property var _controller: vehicle ? vehicle.gimbalController : null
    readonly property var _gimbal: _controller && _controller.activeGimbal ? _controller.activeGimbal : null
    readonly property var _settings: Orbisk.settingsManager.gimbalControllerSettings
    readonly property bool _showAzimuth: _settings.toolbarIndicatorShowAzimuth.rawValue

    function _angle(fact) {
        return fact ? fact.valueString + "°" : ""
    }

    function _controlText() {
        if (!_gimbal) {
            return ""
        }
        if (_gimbal.gimbalHaveControl) {
            return qsTr("This station")
        }
        return _gimbal.gimbalOthersHaveControl ? qsTr("Another system") : qsTr("Nobody")
    }

    objectName: "gimbalIndicator"
    visible: !!_gimbal
    iconSource: "/qmlimages/Gimbal.svg"
    valueText: _gimbal ? qsTr("P: %1 %2: %3").arg(_angle(_gimbal.absolutePitch))
                                             .arg(_showAzimuth ? qsTr("Az") : qsTr("Y"))
                                             .arg(_angle(_showAzimuth ? _gimbal.absoluteYaw : _gimbal.bodyYaw))
                       : ""
    pageComponent: _pageComponent

    Component {
        id: _pageComponent

        ToolIndicatorPage {
            contentComponent: Component {
                ColumnLayout {
                    objectName: "gimbalPage"
                    spacing: ScreenTools.defaultFontPixelHeight / 2

                    SettingsGroupLayout {
                        Layout.fillWidth: true
                        heading: qsTr("Gimbal")

                        LabelledComboBox {
                            Layout.fillWidth: true
                            visible: !!control._controller && control._controller.gimbals.count > 1
                            label: qsTr("Active gimbal")
                            model: {
                                const names = []
                                const gimbals = control._controller ? control._controller.gimbals : null
                                for (let i = 0; gimbals && i < gimbals.count; i++) {
                                    const gimbal = gimbals.get(i)
                                    names.push(qsTr("Gimbal %1 of %2").arg(gimbal.deviceId.rawValue)
                                                                       .arg(gimbal.managerCompid.rawValue))
                                }
                                return names
                            }
                            onActivated: (index) => control._controller.activeGimbal = control._controller.gimbals.get(index)
                        }
                        VehicleSummaryRow {
                            Layout.fillWidth: true
                            labelText: qsTr("Pitch")
                            valueText: control._gimbal ? control._angle(control._gimbal.absolutePitch) : ""
                        }
                        VehicleSummaryRow {
                            Layout.fillWidth: true
                            labelText: qsTr("Yaw")
                            valueText: control._gimbal ? control._angle(control._gimbal.bodyYaw) : ""
                        }
                        VehicleSummaryRow {
                            Layout.fillWidth: true
                            labelText: qsTr("Azimuth")
                            valueText: control._gimbal ? control._angle(control._gimbal.absoluteYaw) : ""
                        }
                        VehicleSummaryRow {
                            Layout.fillWidth: true
                            labelText: qsTr("In control")
                            valueText: control._controlText()
                        }

                        RowLayout {
                            spacing: ScreenTools.defaultFontPixelWidth

                            OBKButton {
                                objectName: "gimbalCenterButton"
                                text: qsTr("Center")
                                onClicked: control._controller.centerGimbal()
                            }
                            OBKButton {
                                objectName: "gimbalYawLockButton"
                                visible: !!control._gimbal && control._gimbal.supportsYawLock
                                text: control._gimbal && control._gimbal.yawLock ? qsTr("Yaw Follow") : qsTr("Yaw Lock")
                                onClicked: control._controller.setGimbalYawLock(!control._gimbal.yawLock)
                            }
                            OBKButton {
                                objectName: "gimbalRetractButton"
                                visible: !!control._gimbal && control._gimbal.supportsRetract
                                text: control._gimbal && control._gimbal.retracted ? qsTr("Deploy") : qsTr("Retract")
                                onClicked: control._controller.setGimbalRetract(!control._gimbal.retracted)
                            }
                        }
                        OBKButton {
                            objectName: "gimbalControlButton"
                            visible: control._settings.toolbarIndicatorShowAcquireReleaseControl.rawValue
                            text: control._gimbal && control._gimbal.gimbalHaveControl ? qsTr("Release Control")
                                                                                       : qsTr("Acquire Control")
                            onClicked: {
                                if (control._gimbal.gimbalHaveControl) {
                                    control._controller.releaseGimbalControl()
                                } else {
                                    control._controller.acquireGimbalControl()
                                }
                            }
                        }
                    }

                    SettingsGroupLayout {
                        Layout.fillWidth: true
                        heading: qsTr("Gimbal Control")

                        FactCheckBoxSlider {
                            objectName: "gimbalOnScreenControlSwitch"
                            Layout.fillWidth: true
                            text: qsTr("On-screen control")
                            fact: control._settings.enableOnScreenControl
                        }
                        FactCheckBoxSlider {
                            Layout.fillWidth: true
                            text: qsTr("Click and drag")
                            visible: control._settings.enableOnScreenControl.rawValue
                            fact: control._settings.clickAndDrag
                        }
                        FactCheckBoxSlider {
                            objectName: "gimbalKeyboardControlSwitch"
                            Layout.fillWidth: true
                            text: qsTr("Keyboard control")
                            visible: !ScreenTools.isMobile
                            fact: control._settings.enableKeyboardControl
                        }
                        FactCheckBoxSlider {
                            Layout.fillWidth: true
                            text: qsTr("Show azimuth")
                            fact: control._settings.toolbarIndicatorShowAzimuth
                        }
                        FactCheckBoxSlider {
                            Layout.fillWidth: true
                            text: qsTr("Show acquire and release control")
                            fact: control._settings.toolbarIndicatorShowAcquireReleaseControl
                        }
                    }
                }
            }
        }
    }
}
