import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// ArduPilot's sensors page: the calibration buttons, the progress and status log the controller
// fills, and the six sides of the accelerometer calibration.
SetupPage {
    id: root
    objectName: "apmSensorsComponent"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent

        RowLayout {
            id: _page
            width: root.availableWidth
            height: Math.max(root.availableHeight, ScreenTools.defaultFontPixelHeight * 30)
            spacing: ScreenTools.defaultFontPixelWidth

            readonly property string _statusTextAreaDefaultText: qsTr("Start the individual calibration steps by clicking one of the buttons to the left.")
            readonly property var _vehicle: _controller.vehicle
            readonly property bool _multiRotor: !!_vehicle && _vehicle.multiRotor
            readonly property bool _fixedWing: !!_vehicle && _vehicle.fixedWing
            readonly property bool _rover: !!_vehicle && _vehicle.rover
            readonly property bool _sub: !!_vehicle && _vehicle.sub
            readonly property bool _motorInterference: !!_vehicle && !!_vehicle.supports && _vehicle.supports.motorInterference

            APMSensorsComponentController {
                id: _controller
                statusLog: _statusTextArea
                progressBar: _progressBar
                nextButton: _nextButton
                cancelButton: _cancelButton
                orientationCalAreaHelpText: _orientationHelp

                onResetStatusTextArea: _statusTextArea.text = _page._statusTextAreaDefaultText
                onSetAllCalButtonsEnabled: (enabled) => _buttons.enabled = enabled
                onCalibrationComplete: (calType) => {
                    if (calType === MAVLink.CalibrationMag) {
                        _compassResultFactory.open()
                    } else if (calType === MAVLink.CalibrationAccel) {
                        Orbisk.showMessageDialog(root, qsTr("Calibration complete"),
                                                 qsTr("YOU MUST REBOOT YOUR VEHICLE AFTER EACH CALIBRATION."),
                                                 Dialog.Ok)
                    }
                }
                onWaitingForCancelChanged: {
                    if (waitingForCancel) {
                        _waitingForCancelFactory.open()
                    }
                }
                onCalibrationActiveChanged: _page._blockNavigation(calibrationActive)
            }

            APMSensorParams { id: _params; controller: _controller }
            OBKPalette { id: _palette }
            APMSensorIdDecoder { id: _decoder }

            Component.onDestruction: _blockNavigation(false)

            function _blockNavigation(block) {
                if (typeof globals !== "undefined") {
                    globals.navigationBlockedReason = block ? qsTr("Complete or cancel the current calibration first") : ""
                }
            }

            function _ask(title, text, action) {
                Orbisk.showMessageDialog(root, title, text, Dialog.Ok | Dialog.Cancel, action)
            }

            OBKPopupDialogFactory { id: _settingsFactory; dialogComponent: _settingsDialog }
            OBKPopupDialogFactory { id: _compassResultFactory; dialogComponent: _compassResultDialog }
            OBKPopupDialogFactory { id: _waitingForCancelFactory; dialogComponent: _waitingForCancelDialog }

            ColumnLayout {
                id: _buttonColumn
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 22
                Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 22

                ColumnLayout {
                    id: _buttons
                    Layout.fillWidth: true

                    IndicatorButton {
                        objectName: "sensors_accelerometer"
                        Layout.fillWidth: true
                        text: qsTr("Accelerometer")
                        indicatorGreen: !_controller.accelSetupNeeded
                        onClicked: _settingsFactory.open({ mode: "accel" })
                    }
                    IndicatorButton {
                        objectName: "sensors_compass"
                        Layout.fillWidth: true
                        text: qsTr("Compass")
                        indicatorGreen: !_controller.compassSetupNeeded
                        onClicked: {
                            if (_controller.accelSetupNeeded) {
                                Orbisk.showMessageDialog(root, qsTr("Calibrate Compass"),
                                                         qsTr("Accelerometer must be calibrated prior to Compass."))
                            } else {
                                _settingsFactory.open({ mode: "compass" })
                            }
                        }
                    }
                    OBKButton {
                        objectName: "sensors_level"
                        Layout.fillWidth: true
                        text: qsTr("Level Horizon")
                        onClicked: {
                            if (_controller.accelSetupNeeded) {
                                Orbisk.showMessageDialog(root, qsTr("Level Horizon"),
                                                         qsTr("Accelerometer must be calibrated prior to Level Horizon."))
                            } else {
                                _page._ask(qsTr("Level Horizon"),
                                           qsTr("To level the horizon you need to place the vehicle in its level flight position and press Ok."),
                                           () => _controller.levelHorizon())
                            }
                        }
                    }
                    OBKButton {
                        objectName: "sensors_gyro"
                        Layout.fillWidth: true
                        visible: _page._multiRotor || _page._rover || _page._sub
                        text: qsTr("Gyro")
                        onClicked: _page._ask(qsTr("Calibrate Gyro"),
                                              qsTr("For Gyroscope calibration you will need to place your vehicle on a surface and leave it still.") + "\n\n"
                                              + qsTr("Click Ok to start calibration."),
                                              () => _controller.calibrateGyro())
                    }
                    OBKButton {
                        objectName: "sensors_pressure"
                        Layout.fillWidth: true
                        text: _page._fixedWing ? qsTr("Baro/Airspeed") : qsTr("Pressure")
                        onClicked: _page._ask(qsTr("Calibrate Pressure"),
                                              qsTr("Pressure calibration will set the %1 to zero at the current pressure reading. %2")
                                                  .arg(_page._sub ? qsTr("depth") : qsTr("altitude"))
                                                  .arg(_page._fixedWing ? qsTr("To calibrate the airspeed sensor shield it from the wind. Do not touch the sensor or obstruct any holes during the calibration.") : ""),
                                              () => _controller.calibratePressure())
                    }
                    OBKButton {
                        objectName: "sensors_compassMot"
                        Layout.fillWidth: true
                        visible: _page._motorInterference
                        text: qsTr("CompassMot")
                        onClicked: _page._ask(qsTr("Compass Motor Interference Calibration"),
                                              qsTr("This is recommended for vehicles that have only an internal compass and on vehicles where there is significant interference on the compass from the motors, power wires, etc. CompassMot only works well if you have a battery current monitor because the magnetic interference is linear with current drawn.") + "\n\n"
                                              + qsTr("To perform a CompassMot calibration: disconnect your props, flip them over and rotate them one position around the frame. Then connect the vehicle to the ground station over a telemetry link and press Ok."),
                                              () => _controller.calibrateMotorInterference())
                    }
                    OBKButton {
                        objectName: "sensors_settings"
                        Layout.fillWidth: true
                        text: qsTr("Sensor Settings")
                        onClicked: _settingsFactory.open({ mode: "settings" })
                    }
                }

                OBKButton {
                    id: _nextButton
                    objectName: "sensors_next"
                    Layout.fillWidth: true
                    enabled: false
                    text: qsTr("Next")
                    onClicked: _controller.nextClicked()
                }
                OBKButton {
                    id: _cancelButton
                    objectName: "sensors_cancel"
                    Layout.fillWidth: true
                    enabled: false
                    text: qsTr("Cancel")
                    onClicked: _controller.cancelCalibration()
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true

                OBKProgressBar {
                    id: _progressBar
                    objectName: "sensors_progress"
                    Layout.fillWidth: true
                    from: 0
                    to: 1
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    TextArea {
                        id: _statusTextArea
                        objectName: "sensors_statusLog"
                        anchors.fill: parent
                        readOnly: true
                        wrapMode: TextEdit.Wrap
                        // Vehicle texts are shown as they are, never as markup.
                        textFormat: TextEdit.PlainText
                        text: _page._statusTextAreaDefaultText
                        color: _palette.text
                        background: Rectangle { color: _palette.windowShade }
                    }

                    Rectangle {
                        objectName: "sensors_orientationArea"
                        anchors.fill: parent
                        visible: _controller.showOrientationCalArea
                        color: _palette.windowShade

                        ColumnLayout {
                            anchors.fill: parent
                            anchors.margins: ScreenTools.defaultFontPixelWidth

                            OBKLabel {
                                id: _orientationHelp
                                objectName: "sensors_orientationHelp"
                                Layout.fillWidth: true
                                wrapMode: Text.WordWrap
                            }

                            GridLayout {
                                columns: 3
                                columnSpacing: ScreenTools.defaultFontPixelWidth
                                rowSpacing: ScreenTools.defaultFontPixelWidth

                                Repeater {
                                    model: [
                                        { side: "Down", label: qsTr("Level") },
                                        { side: "Left", label: qsTr("On Left Side") },
                                        { side: "Right", label: qsTr("On Right Side") },
                                        { side: "NoseDown", label: qsTr("Nose Down") },
                                        { side: "TailDown", label: qsTr("Nose Up") },
                                        { side: "UpsideDown", label: qsTr("On Back") }
                                    ]

                                    Rectangle {
                                        required property var modelData
                                        readonly property bool _inProgress: _controller["orientationCal" + modelData.side + "SideInProgress"]
                                        readonly property bool _done: _controller["orientationCal" + modelData.side + "SideDone"]
                                        readonly property bool _rotate: _controller["orientationCal" + modelData.side + "SideRotate"]
                                        objectName: "sensors_side_" + modelData.side
                                        visible: _controller["orientationCal" + modelData.side + "SideVisible"]
                                        implicitWidth: ScreenTools.defaultFontPixelWidth * 28
                                        implicitHeight: ScreenTools.defaultFontPixelHeight * 6
                                        color: _inProgress ? "yellow" : (_done ? "green" : "red")
                                        radius: ScreenTools.defaultFontPixelWidth / 2

                                        Image {
                                            anchors.centerIn: parent
                                            height: parent.height * 0.6
                                            fillMode: Image.PreserveAspectFit
                                            source: "qrc:///qmlimages/Vehicle" + modelData.side + ".svg"
                                        }
                                        OBKLabel {
                                            anchors.bottom: parent.bottom
                                            anchors.horizontalCenter: parent.horizontalCenter
                                            color: "black"
                                            font.pointSize: ScreenTools.smallFontPointSize
                                            text: parent._inProgress ? modelData.label + " (" + (parent._rotate ? qsTr("Rotate") : qsTr("Hold Still")) + ")"
                                                                     : (parent._done ? modelData.label + " (" + qsTr("Completed") + ")" : modelData.label + " (" + qsTr("Incomplete") + ")")
                                        }
                                    }
                                }
                            }
                            Item { Layout.fillHeight: true }
                        }
                    }
                }
            }

            Component {
                id: _waitingForCancelDialog

                OBKPopupDialog {
                    title: qsTr("Calibration Cancel")
                    buttons: 0
                    Connections {
                        target: _controller
                        function onWaitingForCancelChanged() {
                            if (!_controller.waitingForCancel) {
                                close()
                            }
                        }
                    }
                    OBKLabel { text: qsTr("Waiting for Vehicle to response to Cancel. This may take a few seconds.") }
                }
            }

            Component {
                id: _compassResultDialog

                OBKPopupDialog {
                    objectName: "sensors_compassResultDialog"
                    title: qsTr("Calibration complete")
                    buttons: Dialog.Close

                    ColumnLayout {
                        spacing: ScreenTools.defaultFontPixelHeight / 2

                        Repeater {
                            model: _params.compasses

                            ColumnLayout {
                                required property var modelData
                                readonly property bool _internal: !!modelData.externalFact && modelData.externalFact.rawValue === 0
                                readonly property real _scale: _internal ? 2 : 1
                                readonly property real _fitness: [_controller.compass1CalFitness, _controller.compass2CalFitness, _controller.compass3CalFitness][modelData.index]
                                visible: _params.available(modelData) && _params.used(modelData)

                                OBKLabel { text: qsTr("Compass %1").arg(modelData.index + 1) }
                                Item {
                                    implicitWidth: ScreenTools.defaultFontPixelWidth * 40
                                    implicitHeight: ScreenTools.defaultFontPixelHeight
                                    readonly property real _range: 25 * parent._scale
                                    Row {
                                        anchors.fill: parent
                                        Rectangle { width: parent.width * 8 / 25; height: parent.height; color: "green" }
                                        Rectangle { width: parent.width * 7 / 25; height: parent.height; color: "yellow" }
                                        Rectangle { width: parent.width * 10 / 25; height: parent.height; color: "red" }
                                    }
                                    Rectangle {
                                        x: parent.width * Math.min(Math.max(parent.parent._fitness, 0), parent._range) / parent._range - width / 2
                                        width: 3
                                        height: parent.height
                                        color: "white"
                                    }
                                }
                            }
                        }
                        OBKLabel {
                            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 50
                            wrapMode: Text.WordWrap
                            text: qsTr("Shown in the indicator bars is the quality of the calibration for each compass.") + "\n\n"
                                  + qsTr("- Green indicates a well functioning compass.") + "\n"
                                  + qsTr("- Yellow indicates a questionable compass or calibration.") + "\n"
                                  + qsTr("- Red indicates a compass which should not be used.") + "\n\n"
                                  + qsTr("YOU MUST REBOOT YOUR VEHICLE AFTER EACH CALIBRATION.")
                        }
                        OBKButton {
                            text: qsTr("Reboot Vehicle")
                            onClicked: {
                                if (_page._vehicle) {
                                    _page._vehicle.rebootVehicle()
                                }
                            }
                        }
                    }
                }
            }

            Component {
                id: _settingsDialog

                APMSensorsSettingsDialog {
                    controller: _controller
                    params: _params
                    decoder: _decoder
                    sub: _page._sub
                }
            }
        }
    }
}
