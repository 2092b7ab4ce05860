import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The joystick page: choose the active joystick, switch joystick control on for the active
// vehicle, calibrate it, assign its buttons and set its options.
Item {
    id: root
    objectName: "joystickComponent"

    readonly property real _w: ScreenTools.defaultFontPixelWidth
    readonly property real _h: ScreenTools.defaultFontPixelHeight
    readonly property var _joystick: joystickManager.activeJoystick
    readonly property var _vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null
    readonly property bool _calibrated: _joystick ? _joystick.settings.calibrated.rawValue : false

    OBKPalette { id: _palette }

    // The page's own background, so its text reads the same wherever it is hosted.
    Rectangle {
        anchors.fill: parent
        color: _palette.window
    }

    OBKLabel {
        objectName: "noJoystickLabel"
        anchors.fill: parent
        anchors.margins: root._w
        visible: !root._joystick
        wrapMode: Text.WordWrap
        text: qsTr("No joysticks or gamepads detected.")
    }

    // Rebuilt whenever the active joystick changes, with a new calibration controller.
    // Clear of the window's edge when the page is a tool view of its own.
    Loader {
        id: pageLoader
        anchors.fill: parent
        anchors.margins: root._w
        sourceComponent: root._joystick ? joystickPage : null
    }

    Component {
        id: joystickPage

        OBKFlickable {
            id: flickable
            objectName: "joystickPageFlickable"
            contentHeight: pageColumn.height
            clip: true

            readonly property var joystick: root._joystick

            ColumnLayout {
                id: pageColumn
                width: flickable.width
                spacing: root._h / 2

                // Always shown: the calibration state is in it. A binding on the children's
                // visible would read their effective visibility, which follows this row's, and
                // would keep the row hidden once the page was built while out of sight.
                RowLayout {
                    spacing: root._w

                    OBKComboBox {
                        id: selectionCombo
                        objectName: "joystickSelection"
                        visible: activeNameFact.rawValue !== "" && Orbisk.corePlugin.options.allowJoystickSelection
                        model: _names()
                        currentIndex: _names().indexOf(activeNameFact.rawValue)
                        onActivated: (index) => activeNameFact.rawValue = textAt(index)

                        readonly property var activeNameFact: Orbisk.settingsManager.joystickManagerSettings.activeJoystickName

                        function _names() {
                            const names = joystickManager.availableJoystickNames.slice()
                            if (activeNameFact.rawValue !== "" && names.indexOf(activeNameFact.rawValue) < 0) {
                                names.push(activeNameFact.rawValue)
                            }
                            return names
                        }
                    }

                    OBKCheckBox {
                        id: enableCheck
                        objectName: "enableCheckBox"
                        text: qsTr("Enable")
                        enabled: root._calibrated
                        checked: joystickManager.activeJoystickEnabledForActiveVehicle
                        onClicked: joystickManager.activeJoystickEnabledForActiveVehicle = checked
                    }

                    OBKLabel {
                        font.pointSize: ScreenTools.smallFontPointSize
                        visible: !root._joystick
                        text: qsTr("Not currently available")
                    }

                    OBKLabel {
                        id: calibratedLabel
                        objectName: "calibratedLabel"
                        enabled: root._calibrated
                        text: root._calibrated ? qsTr("Calibrated") : qsTr("Requires Calibration")
                    }
                }

                Loader {
                    id: calibrationLoader
                    Layout.fillWidth: true
                    active: flickable.joystick && !(root._vehicle && root._vehicle.armed)
                    sourceComponent: calibrationArea
                }
            }
        }
    }

    Component {
        id: calibrationArea

        RemoteControlCalibration {
            id: calibration
            useDeadband: root._joystick.settings.useDeadband.rawValue
            controller: JoystickConfigController {
                id: configController
                joystick: root._joystick
                joystickMode: true
                statusText: calibration.statusText
                cancelButton: calibration.cancelButton
                nextButton: calibration.nextButton
                onCalibrationCompleted: {
                    if (!joystickManager.activeJoystickEnabledForActiveVehicle) {
                        enableDialog.open()
                    }
                }
            }
            additionalSetupComponent: Component {
                ColumnLayout {
                    enabled: !configController.calibrating
                    OBKTabBar {
                        id: tabs
                        OBKTabButton { objectName: "buttonsTabButton"; text: qsTr("Buttons") }
                        OBKTabButton { objectName: "settingsTabButton"; text: qsTr("Settings") }
                    }
                    Loader {
                        Layout.fillWidth: true
                        sourceComponent: tabs.currentIndex === 0 ? buttonsTab : settingsTab
                    }
                    Component { id: buttonsTab; JoystickComponentButtons { joystick: root._joystick } }
                    Component { id: settingsTab; JoystickComponentSettings { joystick: root._joystick } }
                }
            }
            additionalMonitorComponent: Component {
                JoystickComponentButtonMonitor { joystick: root._joystick }
            }
            Component.onCompleted: configController.start()
        }
    }

    MessageDialog {
        id: enableDialog
        title: qsTr("Enable Joystick")
        text: root._joystick ? qsTr("%1 calibration is complete. Enable it now?").arg(root._joystick.name) : ""
        buttons: MessageDialog.Yes | MessageDialog.No
        onButtonClicked: (button) => {
            if (button === MessageDialog.Yes) {
                joystickManager.activeJoystickEnabledForActiveVehicle = true
            }
        }
    }
}
