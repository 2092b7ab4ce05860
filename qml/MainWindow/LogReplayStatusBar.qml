import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The main window's footer while a telemetry log is replayed: play/pause, speed, playhead,
// loading a log and closing the bar.
Rectangle {
    id: root
    objectName: "logReplayStatusBar"
    implicitHeight: visible ? row.implicitHeight + _margin * 2 : 0
    color: _palette.window

    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 4

    readonly property var flyViewSettings: Orbisk.settingsManager.flyViewSettings
    readonly property var appSettings: Orbisk.settingsManager.appSettings
    readonly property var activeVehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null
    property alias controller: controller

    LogReplayLinkController { id: controller }
    OBKPalette { id: _palette }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: root._margin
        spacing: ScreenTools.defaultFontPixelWidth

        OBKButton {
            objectName: "playPauseButton"
            text: controller.isPlaying ? qsTr("Pause") : qsTr("Play")
            enabled: controller.link !== null
            onClicked: controller.isPlaying = !controller.isPlaying
        }
        OBKComboBox {
            objectName: "speedBox"
            readonly property var speeds: [0.1, 0.25, 0.5, 1, 2, 5, 10]
            model: ["0.1", "0.25", "0.5", "1x", "2x", "5x", "10x"]
            currentIndex: 3
            onActivated: (index) => controller.playbackSpeed = speeds[index]
        }
        OBKLabel { objectName: "playheadText"; text: controller.playheadTime }
        Slider {
            id: slider
            objectName: "playheadSlider"
            Layout.fillWidth: true
            from: 0
            to: 100
            enabled: controller.link !== null
            // Reports from the controller move the slider without writing back.
            Connections {
                target: controller
                function onPercentCompleteChanged(percent) { slider.value = percent }
            }
            onMoved: controller.percentComplete = value
        }
        OBKLabel { objectName: "totalText"; text: controller.totalTime }
        OBKButton {
            objectName: "loadLogButton"
            text: qsTr("Load Telemetry Log")
            visible: controller.link === null
            onClicked: {
                if (root.activeVehicle) {
                    vehicleDialog.open()
                } else {
                    fileDialog.open()
                }
            }
        }
        OBKButton {
            objectName: "closeButton"
            text: qsTr("Close")
            onClicked: {
                if (root.activeVehicle) {
                    root.activeVehicle.closeVehicle()
                }
                root.flyViewSettings.showLogReplayStatusBar.rawValue = false
            }
        }
    }

    Dialog {
        id: vehicleDialog
        objectName: "logReplayVehicleDialog"
        title: qsTr("Log Replay")
        modal: true
        standardButtons: Dialog.Ok
        OBKLabel { text: qsTr("You must close all connections prior to replaying a log.") }
    }

    FileDialog {
        id: fileDialog
        title: qsTr("Select Telemetery Log")
        nameFilters: [qsTr("Telemetry Logs (*.%1)").arg(root.appSettings.telemetryFileExtension), qsTr("All Files (*)")]
        currentFolder: "file://" + root.appSettings.telemetrySavePath
        onAccepted: {
            const path = decodeURIComponent(selectedFile.toString().replace(/^file:\/\//, ""))
            controller.link = Orbisk.linkManager.startLogReplay(path)
        }
    }
}
