import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Armed or not and whether the vehicle is ready to fly; its page lists what keeps it from being
// ready and offers arming. Arming only asks the window: the Fly view confirms and sends it.
ToolBarIndicator {
    id: control

    property var vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null

    readonly property var _report: vehicle ? vehicle.healthAndArmingCheckReport : null
    readonly property bool _reportSupported: !!_report && _report.supported
    readonly property bool ready: {
        if (!vehicle) {
            return false
        }
        if (_reportSupported) {
            return _report.canArm
        }
        return vehicle.readyToFlyAvailable ? vehicle.readyToFly : vehicle.allSensorsHealthy
    }
    readonly property string statusText: {
        if (!vehicle) {
            return ""
        }
        if (vehicle.armed) {
            return vehicle.flying ? qsTr("Flying") : qsTr("Armed")
        }
        return ready ? qsTr("Ready To Fly") : qsTr("Not Ready")
    }

    // Why the vehicle refuses to arm, for as long as it is not ready: its pre-arm text is cleared
    // some seconds after it came, and a vehicle that repeats it slowly (every 30 s of its own
    // time, longer when its simulation runs behind) left "Pre-Arm Check: Error" without a reason.
    readonly property string prearmReason: vehicle && !vehicle.armed && !ready
                                           ? (vehicle.prearmError !== "" ? vehicle.prearmError : _lastPrearmError) : ""
    property string _lastPrearmError: ""

    onVehicleChanged: _lastPrearmError = vehicle ? vehicle.prearmError : ""
    onReadyChanged: {
        if (ready) {
            _lastPrearmError = ""
        }
    }
    Connections {
        target: control.vehicle
        function onPrearmErrorChanged(text) {
            if (text !== "") {
                control._lastPrearmError = text
            }
        }
        function onArmedChanged() { control._lastPrearmError = "" }
    }

    visible: !!vehicle
    valueText: statusText
    valueColor: vehicle && !vehicle.armed && !ready ? _statusPalette.colorOrange : _statusPalette.text
    pageComponent: _pageComponent

    OBKPalette { id: _statusPalette }

    Component {
        id: _pageComponent

        ToolIndicatorPage {
            showExpand: !!control.vehicle && control.vehicle.expandedToolbarIndicatorSource("MainStatus") !== ""
            expandedComponent: Component { PluginExpandedPage { indicatorName: "MainStatus" } }

            contentComponent: Component {
                ColumnLayout {
                    objectName: "mainStatusPage"
                    spacing: ScreenTools.defaultFontPixelHeight / 2

                    OBKLabel {
                        objectName: "mainStatusArmedLabel"
                        font.bold: true
                        text: control.vehicle && control.vehicle.armed ? qsTr("Armed") : qsTr("Disarmed")
                    }
                    OBKLabel {
                        objectName: "mainStatusReadyLabel"
                        text: control.ready ? qsTr("Ready To Fly") : qsTr("Not Ready")
                        color: control.ready ? _statusPalette.colorGreen : _statusPalette.colorOrange
                    }

                    // Above the lists: an ArduPilot plane lists some twenty sensors, which pushed the
                    // reason and the arming buttons below the bottom of the window.
                    OBKLabel {
                        objectName: "mainStatusPrearmError"
                        Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 50
                        visible: text !== ""
                        wrapMode: Text.WordWrap
                        textFormat: Text.PlainText
                        text: control.prearmReason
                    }

                    RowLayout {
                        spacing: ScreenTools.defaultFontPixelWidth

                        OBKButton {
                            objectName: "mainStatusArmButton"
                            text: qsTr("Arm")
                            visible: !!control.vehicle && !control.vehicle.armed
                            onClicked: { mainWindow.closeIndicatorDrawer(); mainWindow.armVehicleRequest() }
                        }
                        OBKButton {
                            objectName: "mainStatusForceArmButton"
                            text: qsTr("Force Arm")
                            visible: !!control.vehicle && !control.vehicle.armed && !control.ready
                            onClicked: { mainWindow.closeIndicatorDrawer(); mainWindow.forceArmVehicleRequest() }
                        }
                        OBKButton {
                            objectName: "mainStatusDisarmButton"
                            text: qsTr("Disarm")
                            visible: !!control.vehicle && control.vehicle.armed
                            onClicked: { mainWindow.closeIndicatorDrawer(); mainWindow.disarmVehicleRequest() }
                        }
                    }

                    SettingsGroupLayout {
                        objectName: "mainStatusProblems"
                        Layout.fillWidth: true
                        heading: qsTr("Arming Check Report")
                        visible: control._reportSupported && control._report.problemsForCurrentMode.count > 0

                        Repeater {
                            model: control._reportSupported ? control._report.problemsForCurrentMode : null

                            OBKLabel {
                                required property var object
                                Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 50
                                wrapMode: Text.WordWrap
                                textFormat: Text.PlainText
                                text: object.message
                                color: object.severity === "error" ? _statusPalette.colorRed
                                                                   : (object.severity === "warning" ? _statusPalette.colorOrange
                                                                                                    : _statusPalette.text)
                            }
                        }
                    }

                    SettingsGroupLayout {
                        objectName: "mainStatusSensors"
                        Layout.fillWidth: true
                        heading: qsTr("Sensor Status")
                        visible: !control._reportSupported && !!control.vehicle
                                 && control.vehicle.sysStatusSensorInfo.sensorNames.length > 0

                        Repeater {
                            model: control.vehicle ? control.vehicle.sysStatusSensorInfo.sensorNames : []

                            VehicleSummaryRow {
                                required property int index
                                required property string modelData
                                Layout.fillWidth: true
                                labelText: modelData
                                valueText: control.vehicle.sysStatusSensorInfo.sensorStatus[index] ?? ""
                                valueColor: valueText === "Error" ? _statusPalette.colorRed : "transparent"
                            }
                        }
                    }

                }
            }
        }
    }
}
