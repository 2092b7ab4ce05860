import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The stored PX4 logs: select them, then upload or delete the selection.
ColumnLayout {
    id: root

    property var logManager: null

    // Files may be deleted or uploaded only while nothing records or uploads.
    readonly property bool idle: logManager !== null && !logManager.logRunning && !logManager.uploading
    property int selectedCount: 0
    property string status: ""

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

    onLogManagerChanged: countSelected()
    spacing: ScreenTools.defaultFontPixelHeight * 0.5

    Connections {
        target: root.logManager
        ignoreUnknownSignals: true
        function onSelectedCountChanged() { root.countSelected() }
        function onLogFilesChanged() { root.countSelected() }
        function onSucceed() { root.status = qsTr("Log uploaded.") }
        function onFailed() { root.status = qsTr("Log upload failed.") }
    }

    OBKLabel {
        objectName: "noLogFilesLabel"
        visible: !root.logManager || root.logManager.logFiles.count === 0
        text: qsTr("No log files stored.")
    }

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

    Flow {
        Layout.fillWidth: true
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
            objectName: "checkNoneButton"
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
    }
}
