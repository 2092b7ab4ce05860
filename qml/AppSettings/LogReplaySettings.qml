import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Settings of a log replay link: the telemetry log to play.
RowLayout {
    id: root
    spacing: 6

    // The LogReplayConfiguration being edited.
    required property var linkConfig
    readonly property var appSettings: Orbisk.settingsManager.appSettings

    OBKLabel { text: qsTr("Log File") }
    OBKTextField {
        objectName: "logFileField"
        Layout.fillWidth: true
        text: root.linkConfig.filename
        onEditingFinished: root.linkConfig.filename = text
    }
    OBKButton {
        text: qsTr("Browse")
        onClicked: fileDialog.open()
    }

    FileDialog {
        id: fileDialog
        title: qsTr("Select Telemetery Log")
        nameFilters: [qsTr("Telemetry Logs (*.%1)").arg(root.appSettings.telemetryFileExtension), qsTr("All Files (*)")]
        currentFolder: "file://" + root.appSettings.telemetrySavePath
        onAccepted: root.linkConfig.filename = decodeURIComponent(selectedFile.toString().replace(/^file:\/\//, ""))
    }
}
