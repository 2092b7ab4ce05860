import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// "Vehicle Log Streaming": the active PX4 vehicle's streamed onboard logs, the upload form's
// details and switches, the stored files to select, upload or delete, and start and stop.
Item {
    id: root
    objectName: "settingsPage_VehicleLogStreaming"

    readonly property var vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null
    property var logManager: vehicle ? vehicle.mavlinkLogManager : null
    // Files may be deleted or uploaded only while nothing records or uploads.
    readonly property bool idle: logManager !== null && !logManager.logRunning && !logManager.uploading
    property int selectedCount: 0
    property string status: ""

    readonly property var windSpeeds: [
        { text: qsTr("Please Select"), value: -1 }, { text: qsTr("Calm"), value: 0 },
        { text: qsTr("Breeze"), value: 5 }, { text: qsTr("Gale"), value: 8 }, { text: qsTr("Storm"), value: 10 }
    ]
    readonly property var ratings: [
        { text: qsTr("Please Select"), value: "notset" }, { text: qsTr("Crashed (Pilot Error)"), value: "crash_pilot" },
        { text: qsTr("Crashed (Software or Hardware issue)"), value: "crash_sw_hw" },
        { text: qsTr("Unsatisfactory"), value: "unsatisfactory" }, { text: qsTr("Good"), value: "good" },
        { text: qsTr("Great"), value: "great" }
    ]

    function countSelected() {
        let count = 0
        if (logManager) {
            for (let i = 0; i < logManager.logFiles.count; i++) {
                if (logManager.logFiles.get(i).selected) {
                    count++
                }
            }
        }
        selectedCount = count
    }

    function indexOfValue(list, value) {
        for (let i = 0; i < list.length; i++) {
            if (list[i].value === value) {
                return i
            }
        }
        return 0
    }

    Connections {
        target: root.logManager
        ignoreUnknownSignals: true
        function onSelectedCountChanged() { root.countSelected() }
        function onLogFilesChanged() { root.countSelected() }
        function onSucceed() { root.status = qsTr("Log uploaded.") }
        function onFailed() { root.status = qsTr("Log upload failed.") }
    }

    OBKLabel {
        objectName: "noVehicleLabel"
        anchors.centerIn: parent
        visible: root.logManager === null
        text: qsTr("Connect a PX4 vehicle to stream its logs.")
    }

    OBKFlickable {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelWidth
        visible: root.logManager !== null
        contentHeight: content.implicitHeight
        clip: true

        ColumnLayout {
            id: content
            width: parent.width
            spacing: ScreenTools.defaultFontPixelHeight * 0.5

            GridLayout {
                columns: 2
                Layout.fillWidth: true

                OBKLabel { text: qsTr("Email address for log upload:") }
                OBKTextField {
                    objectName: "emailField"
                    Layout.fillWidth: true
                    text: root.logManager ? root.logManager.emailAddress : ""
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                    onEditingFinished: if (root.logManager) root.logManager.emailAddress = text
                }
                OBKLabel { text: qsTr("Default description:") }
                OBKTextField {
                    Layout.fillWidth: true
                    text: root.logManager ? root.logManager.description : ""
                    onEditingFinished: if (root.logManager) root.logManager.description = text
                }
                OBKLabel { text: qsTr("Default upload URL:") }
                OBKTextField {
                    objectName: "uploadUrlField"
                    Layout.fillWidth: true
                    text: root.logManager ? root.logManager.uploadURL : ""
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                    onEditingFinished: if (root.logManager) root.logManager.uploadURL = text
                }
                OBKLabel { text: qsTr("Video URL:") }
                OBKTextField {
                    Layout.fillWidth: true
                    text: root.logManager ? root.logManager.videoURL : ""
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                    onEditingFinished: if (root.logManager) root.logManager.videoURL = text
                }
                OBKLabel { text: qsTr("Wind Speed:") }
                OBKComboBox {
                    Layout.fillWidth: true
                    textRole: "text"
                    model: root.windSpeeds
                    currentIndex: root.logManager ? root.indexOfValue(root.windSpeeds, root.logManager.windSpeed) : 0
                    onActivated: (index) => { if (root.logManager) root.logManager.windSpeed = root.windSpeeds[index].value }
                }
                OBKLabel { text: qsTr("Flight Rating:") }
                OBKComboBox {
                    Layout.fillWidth: true
                    textRole: "text"
                    model: root.ratings
                    currentIndex: root.logManager ? root.indexOfValue(root.ratings, root.logManager.rating) : 0
                    onActivated: (index) => { if (root.logManager) root.logManager.rating = root.ratings[index].value }
                }
                OBKLabel { text: qsTr("Additional Feedback:") }
                OBKTextField {
                    Layout.fillWidth: true
                    text: root.logManager ? root.logManager.feedback : ""
                    onEditingFinished: if (root.logManager) root.logManager.feedback = text
                }
            }

            OBKCheckBox {
                objectName: "publicLogBox"
                text: qsTr("Make this log publicly available")
                checked: root.logManager ? root.logManager.publicLog : false
                onClicked: root.logManager.publicLog = checked
            }
            OBKCheckBox {
                objectName: "autoUploadBox"
                text: qsTr("Enable automatic log uploads")
                checked: root.logManager ? root.logManager.enableAutoUpload : false
                onClicked: root.logManager.enableAutoUpload = checked
            }
            OBKCheckBox {
                text: qsTr("Delete log file after uploading")
                enabled: root.logManager ? root.logManager.enableAutoUpload : false
                checked: root.logManager ? root.logManager.deleteAfterUpload : false
                onClicked: root.logManager.deleteAfterUpload = checked
            }
            OBKCheckBox {
                text: qsTr("Enable automatic logging (start on arming, stop on disarming)")
                checked: root.logManager ? root.logManager.enableAutoStart : false
                onClicked: root.logManager.enableAutoStart = checked
            }

            SectionHeader { Layout.fillWidth: true; text: qsTr("Saved Log Files") }

            Repeater {
                objectName: "logFileList"
                model: root.logManager ? root.logManager.logFiles : null
                delegate: RowLayout {
                    id: row
                    required property var object
                    spacing: ScreenTools.defaultFontPixelWidth

                    OBKCheckBox {
                        objectName: "select_" + row.object.name
                        text: row.object.name
                        checked: row.object.selected
                        // The file being written or uploaded is never offered.
                        enabled: !row.object.writing && !row.object.uploading
                        onClicked: row.object.selected = checked
                    }
                    OBKLabel { text: (row.object.size / 1024).toFixed(1) + " KiB" }
                    OBKLabel {
                        text: row.object.writing ? qsTr("Logging")
                              : row.object.uploading ? qsTr("Uploading %1%").arg(Math.round(row.object.progress * 100))
                              : row.object.uploaded ? qsTr("Uploaded") : ""
                    }
                }
            }

            OBKLabel {
                objectName: "statusLabel"
                visible: root.status !== ""
                text: root.status
            }

            RowLayout {
                spacing: ScreenTools.defaultFontPixelWidth

                OBKButton {
                    objectName: "checkAllButton"
                    text: qsTr("Check All")
                    enabled: root.idle
                    onClicked: {
                        for (let i = 0; i < root.logManager.logFiles.count; i++) {
                            const log = root.logManager.logFiles.get(i)
                            log.selected = !log.writing && !log.uploading
                        }
                    }
                }
                OBKButton {
                    text: qsTr("Check None")
                    enabled: root.idle
                    onClicked: {
                        for (let i = 0; i < root.logManager.logFiles.count; i++) {
                            root.logManager.logFiles.get(i).selected = false
                        }
                    }
                }
                OBKButton {
                    objectName: "deleteButton"
                    text: qsTr("Delete Selected")
                    enabled: root.idle && root.selectedCount > 0
                    onClicked: root.logManager.deleteLog()
                }
                OBKButton {
                    objectName: "uploadButton"
                    text: qsTr("Upload Selected")
                    enabled: root.idle && root.selectedCount > 0 && root.logManager.emailAddress !== ""
                    onClicked: {
                        root.status = ""
                        root.logManager.uploadLog()
                    }
                }
                OBKButton {
                    objectName: "cancelButton"
                    text: qsTr("Cancel")
                    visible: root.logManager ? root.logManager.uploading : false
                    onClicked: root.logManager.cancelUpload()
                }
                OBKButton {
                    objectName: "startButton"
                    text: qsTr("Start Logging")
                    enabled: root.logManager ? !root.logManager.logRunning && root.logManager.canStartLog : false
                    onClicked: root.logManager.startLogging()
                }
                OBKButton {
                    objectName: "stopButton"
                    text: qsTr("Stop Logging")
                    enabled: root.logManager ? root.logManager.logRunning : false
                    onClicked: root.logManager.stopLogging()
                }
            }
        }
    }
}
