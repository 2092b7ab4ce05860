import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// PX4's sensor calibrations: a button per calibration, then the vehicle's progress, the sides to
// hold it on and its log (plain text: what the vehicle says is never markup).
SetupPage {
    id: root
    objectName: "px4SensorsComponent"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent

        RowLayout {
            id: _setup
            width: root.availableWidth
            height: root.availableHeight
            spacing: ScreenTools.defaultFontPixelWidth

            readonly property string _filter: root.sectionNameFilter
            readonly property string _defaultStatus: qsTr("Start the individual calibration steps by clicking one of the buttons to the left.")
            readonly property bool _magDisabled: _controller.parameterExists(-1, "SYS_HAS_MAG") && _controller.getParameterFact(-1, "SYS_HAS_MAG", false).rawValue === 0
            readonly property var _sensorsComponent: _controller.vehicle && _controller.vehicle.autopilotPlugin
                                                      ? _controller.vehicle.autopilotPlugin.findKnownVehicleComponent(AutoPilotPlugin.KnownSensorsVehicleComponent) : null
            readonly property bool _airspeedSupported: !!_sensorsComponent && _sensorsComponent.airspeedCalSupported
            // Idle preview of the sides the selected section uses.
            readonly property bool _preview: !_controller.calibrationActive && (_filter === qsTr("Accelerometer") || _filter === qsTr("Compass") || _filter === qsTr("Gyroscope"))
            readonly property bool _gyroPreview: _preview && _filter === qsTr("Gyroscope")
            readonly property bool _compassRun: _controller.magCalInProgress

            on_FilterChanged: _controller.resetSidesToIdle()

            OBKPalette { id: _palette }

            SensorsComponentController {
                id: _controller
                statusLog: _statusLog
                progressBar: _progressBar
                orientationCalAreaHelpText: _helpLabel
                onResetStatusTextArea: _statusLog.text = _setup._defaultStatus
                onMagCalComplete: _orientationsFactory.open({ title: qsTr("Compass Calibration Complete"), showReboot: true })
                onCalibrationActiveChanged: _setup._blockNavigation(calibrationActive ? qsTr("Complete or cancel the current calibration first") : "")
                onWaitingForCancelChanged: {
                    if (waitingForCancel) {
                        _cancelFactory.open()
                    }
                }
            }
            Component.onDestruction: _blockNavigation("")

            function _blockNavigation(reason) {
                if (typeof globals !== "undefined") {
                    globals.navigationBlockedReason = reason
                }
            }

            function _shows(section) {
                return _filter === "" || _filter === section
            }

            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                visible: !_controller.calibrationActive
                spacing: ScreenTools.defaultFontPixelHeight / 2

                Repeater {
                    model: [
                        { name: "sensorsSetup_calibrateCompass", text: qsTr("Calibrate Compass"), section: qsTr("Compass"), title: qsTr("Calibrate Compass"),
                          help: qsTr("For Compass calibration you will need to rotate your vehicle through a number of positions."), kind: "mag", shown: !_setup._magDisabled },
                        { name: "sensorsSetup_calibrateGyro", text: qsTr("Calibrate Gyroscope"), section: qsTr("Gyroscope"), title: qsTr("Calibrate Gyro"),
                          help: qsTr("For Gyroscope calibration you will need to place your vehicle on a surface and leave it still."), kind: "gyro", shown: true },
                        { name: "sensorsSetup_calibrateAccel", text: qsTr("Calibrate Accelerometer"), section: qsTr("Accelerometer"), title: qsTr("Calibrate Accelerometer"),
                          help: qsTr("For Accelerometer calibration you will need to place your vehicle on all six sides on a perfectly level surface and hold it still in each orientation for a few seconds."), kind: "accel", shown: true },
                        { name: "sensorsSetup_levelHorizon", text: qsTr("Level Horizon"), section: qsTr("Level Horizon"), title: qsTr("Level Horizon"),
                          help: qsTr("To level the horizon you need to place the vehicle in its level flight position and leave still."), kind: "level", shown: true },
                        { name: "sensorsSetup_calibrateAirspeed", text: qsTr("Calibrate Airspeed"), section: qsTr("Airspeed"), title: qsTr("Calibrate Airspeed"),
                          help: qsTr("For Airspeed calibration you will need to keep your airspeed sensor out of any wind and then blow across the sensor. Do not touch the sensor or obstruct any holes during the calibration."), kind: "airspeed", shown: _setup._airspeedSupported }
                    ]

                    OBKButton {
                        required property var modelData
                        objectName: modelData.name
                        Layout.fillWidth: true
                        text: modelData.text
                        visible: modelData.shown && _setup._shows(modelData.section)
                        enabled: modelData.kind !== "level" || (_setup._id("CAL_ACC0_ID") !== 0 && _setup._id("CAL_GYRO0_ID") !== 0)
                        onClicked: _calibrateFactory.open({ title: modelData.title, help: modelData.help, kind: modelData.kind })
                    }
                }
                OBKButton {
                    objectName: "sensorsSetup_setOrientations"
                    Layout.fillWidth: true
                    text: qsTr("Set Orientations")
                    visible: _setup._shows(qsTr("Orientations"))
                    onClicked: _orientationsFactory.open({ title: qsTr("Set Orientations"), showReboot: false })
                }
                OBKButton {
                    objectName: "sensorsSetup_factoryReset"
                    Layout.fillWidth: true
                    text: qsTr("Factory Reset")
                    visible: _setup._shows(qsTr("Orientations"))
                    onClicked: _controller.resetFactoryParameters()
                }
            }

            function _id(name) {
                return _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name, false).rawValue : 0
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: ScreenTools.defaultFontPixelHeight / 2

                RowLayout {
                    Layout.fillWidth: true
                    visible: _controller.calibrationActive
                    OBKProgressBar {
                        id: _progressBar
                        objectName: "sensorsSetup_progressBar"
                        Layout.fillWidth: true
                        from: 0
                        to: 1
                    }
                    OBKButton {
                        objectName: "sensorsSetup_cancelCalibration"
                        text: qsTr("Cancel")
                        onClicked: _controller.cancelCalibration()
                    }
                }

                TextArea {
                    id: _statusLog
                    objectName: "sensorsSetup_statusLog"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: !_controller.showOrientationCalArea && !_setup._preview
                    readOnly: true
                    wrapMode: TextEdit.WordWrap
                    textFormat: TextEdit.PlainText
                    text: _setup._defaultStatus
                    // The page's own colours: the style's dark text could not be read on the dark palette.
                    color: _palette.text
                    background: Rectangle { color: _palette.windowShade }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: _controller.showOrientationCalArea || _setup._preview

                    OBKLabel {
                        id: _helpLabel
                        objectName: "sensorsSetup_orientationHelp"
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        textFormat: Text.PlainText
                    }
                    // Three sides a row, two rows: a wide page fitted four and left two alone.
                    Flow {
                        Layout.fillWidth: true
                        Layout.maximumWidth: _side * 3 + spacing * 2
                        spacing: ScreenTools.defaultFontPixelWidth
                        readonly property real _side: Math.min((parent.width - spacing * 2) / 3, ScreenTools.defaultFontPixelHeight * 12)

                        Repeater {
                            model: [
                                { name: "sensorsCal_downSide", side: "Down", state: "orientationCalDownSideState", visible: "orientationCalDownSideVisible" },
                                { name: "sensorsCal_upsideDownSide", side: "UpsideDown", state: "orientationCalUpsideDownSideState", visible: "orientationCalUpsideDownSideVisible" },
                                { name: "sensorsCal_noseDownSide", side: "NoseDown", state: "orientationCalNoseDownSideState", visible: "orientationCalNoseDownSideVisible" },
                                { name: "sensorsCal_tailDownSide", side: "TailDown", state: "orientationCalTailDownSideState", visible: "orientationCalTailDownSideVisible" },
                                { name: "sensorsCal_leftSide", side: "Left", state: "orientationCalLeftSideState", visible: "orientationCalLeftSideVisible" },
                                { name: "sensorsCal_rightSide", side: "Right", state: "orientationCalRightSideState", visible: "orientationCalRightSideVisible" }
                            ]

                            VehicleRotationCal {
                                required property var modelData
                                required property int index
                                objectName: modelData.name
                                width: parent._side
                                height: parent._side
                                visible: _setup._preview ? (!_setup._gyroPreview || index === 0) : _controller[modelData.visible]
                                calState: _controller[modelData.state]
                                calInProgressText: _setup._compassRun ? qsTr("Rotate") : qsTr("Hold Still")
                                imageSource: "qrc:///qmlimages/Vehicle" + modelData.side
                                             + (_setup._compassRun && calState === VehicleRotationCal.CalState.InProgress ? "Rotate" : "")
                                             + ".svg"
                            }
                        }
                    }
                }
            }

            OBKPopupDialogFactory { id: _calibrateFactory; dialogComponent: _calibrateComponent }
            Component {
                id: _calibrateComponent
                OBKPopupDialog {
                    id: _calibrateDialog
                    property string help: ""
                    property string kind: ""
                    buttons: Dialog.Ok | Dialog.Cancel
                    onAccepted: {
                        switch (kind) {
                        case "mag": _controller.calibrateCompass(); break
                        case "gyro": _controller.calibrateGyro(); break
                        case "accel": _controller.calibrateAccel(); break
                        case "level": _controller.calibrateLevel(); break
                        case "airspeed": _controller.calibrateAirspeed(); break
                        }
                    }
                    ColumnLayout {
                        // The orientation row does not wrap: the column is at least as wide, so the
                        // texts wrap inside the dialog rather than running past its edge.
                        width: Math.max(ScreenTools.defaultFontPixelWidth * 50, _orientationRow.visible ? _orientationRow.implicitWidth : 0)
                        OBKLabel { Layout.fillWidth: true; wrapMode: Text.WordWrap; text: _calibrateDialog.help }
                        OBKLabel {
                            visible: _calibrateDialog.kind === "mag" || _calibrateDialog.kind === "accel"
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: qsTr("Set autopilot orientation before calibrating.")
                        }
                        LabelledFactComboBox {
                            id: _orientationRow
                            visible: (_calibrateDialog.kind === "mag" || _calibrateDialog.kind === "accel") && _controller.parameterExists(-1, "SENS_BOARD_ROT")
                            label: qsTr("Autopilot Orientation")
                            fact: _controller.parameterExists(-1, "SENS_BOARD_ROT") ? _controller.getParameterFact(-1, "SENS_BOARD_ROT", false) : null
                            indexModel: false
                        }
                        OBKLabel {
                            visible: _calibrateDialog.kind === "mag" || _calibrateDialog.kind === "accel"
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: qsTr("ROTATION_NONE indicates component points in direction of flight.")
                        }
                        OBKLabel { text: qsTr("Click Ok to start calibration.") }
                    }
                }
            }

            OBKPopupDialogFactory { id: _cancelFactory; dialogComponent: _cancelComponent }
            Component {
                id: _cancelComponent
                OBKPopupDialog {
                    id: _cancelDialog
                    title: qsTr("Calibration Cancel")
                    buttons: Dialog.NoButton
                    Connections {
                        target: _controller
                        function onWaitingForCancelChanged() {
                            if (!_controller.waitingForCancel) {
                                _cancelDialog.close()
                            }
                        }
                    }
                    OBKLabel { text: qsTr("Waiting for Vehicle to respond to Cancel. This may take a few seconds.") }
                }
            }

            OBKPopupDialogFactory { id: _orientationsFactory; dialogComponent: _orientationsComponent }
            Component {
                id: _orientationsComponent
                OBKPopupDialog {
                    id: _orientationsDialog
                    objectName: "sensorsSetup_orientationsDialog"
                    property bool showReboot: false
                    buttons: Dialog.Close
                    readonly property var _compasses: {
                        const list = []
                        for (let i = 0; i < 50 && _controller.parameterExists(-1, "CAL_MAG" + i + "_ID"); i++) {
                            const rotName = "CAL_MAG" + i + "_ROT"
                            if (_setup._id("CAL_MAG" + i + "_ID") > 0 && _controller.parameterExists(-1, rotName)
                                    && _controller.getParameterFact(-1, rotName, false).rawValue >= 0) {
                                list.push(i)
                            }
                        }
                        return list
                    }
                    ColumnLayout {
                        width: ScreenTools.defaultFontPixelWidth * 50
                        OBKLabel { visible: _orientationsDialog.showReboot; text: qsTr("Reboot the vehicle prior to flight.") }
                        OBKButton {
                            visible: _orientationsDialog.showReboot
                            text: qsTr("Reboot Vehicle")
                            onClicked: { _controller.vehicle.rebootVehicle(); _orientationsDialog.close() }
                        }
                        OBKLabel {
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: qsTr("Adjust orientations as needed.\n\nROTATION_NONE indicates component points in direction of flight.")
                        }
                        LabelledFactComboBox {
                            visible: !_orientationsDialog.showReboot && _controller.parameterExists(-1, "SENS_BOARD_ROT")
                            label: qsTr("Autopilot Orientation")
                            fact: _controller.parameterExists(-1, "SENS_BOARD_ROT") ? _controller.getParameterFact(-1, "SENS_BOARD_ROT", false) : null
                            indexModel: false
                        }
                        Repeater {
                            model: _orientationsDialog._compasses
                            LabelledFactComboBox {
                                required property int modelData
                                label: qsTr("Mag %1 Orientation").arg(modelData)
                                fact: _controller.getParameterFact(-1, "CAL_MAG" + modelData + "_ROT", false)
                                indexModel: false
                            }
                        }
                    }
                }
            }
        }
    }
}
