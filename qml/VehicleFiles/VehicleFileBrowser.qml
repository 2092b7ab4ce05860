import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The active vehicle's files: a folder listing with navigation, download into a chosen folder,
// upload, delete (a folder only after its manifest is confirmed), progress and cancel, and the
// last downloaded archive opened or extracted. Names come from the vehicle: they are shown as
// plain text only.
Item {
    id: root
    objectName: "vehicleFileBrowser"

    readonly property real _w: ScreenTools.defaultFontPixelWidth
    readonly property real _h: ScreenTools.defaultFontPixelHeight

    property string _pendingDownloadName: ""

    // The controller follows the active vehicle and forgets the folder when it changes: the new
    // vehicle is shown from its root.
    FTPController {
        id: controller
        objectName: "ftpController"
        onDeleteManifestReadyChanged: if (deleteManifestReady) deleteConfirm.open()
        onCurrentPathChanged: if (currentPath === "") Qt.callLater(controller.listDirectory, "/")
    }

    Component.onCompleted: controller.listDirectory("/")

    FolderDialog {
        id: downloadFolderDialog
        objectName: "downloadFolderDialog"
        title: qsTr("Download into folder")
        onAccepted: controller.downloadEntry(root._pendingDownloadName, _localPath(selectedFolder))
    }

    FileDialog {
        id: uploadDialog
        title: qsTr("Upload file")
        fileMode: FileDialog.OpenFile
        onAccepted: {
            const local = _localPath(selectedFile)
            const name = local.substring(local.lastIndexOf("/") + 1)
            const folder = controller.currentPath.endsWith("/") ? controller.currentPath : controller.currentPath + "/"
            controller.uploadFile(local, folder + name)
        }
    }

    function _localPath(url) {
        return decodeURIComponent(url.toString().replace(/^file:\/\//, ""))
    }

    Dialog {
        id: deleteConfirm
        objectName: "deleteConfirmDialog"
        anchors.centerIn: parent
        modal: true
        title: qsTr("Delete folder")
        standardButtons: Dialog.Yes | Dialog.No
        onAccepted: controller.executeDelete()
        onRejected: controller.abortDelete()

        Label {
            textFormat: Text.PlainText
            text: qsTr("Delete %1 files and %2 folders (%3 bytes) from the vehicle?")
                  .arg(controller.deleteManifestFileCount)
                  .arg(controller.deleteManifestDirCount)
                  .arg(controller.deleteManifestTotalBytes)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: root._w
        spacing: root._h / 2

        RowLayout {
            Layout.fillWidth: true

            OBKButton {
                objectName: "upButton"
                text: qsTr("Up")
                enabled: controller.canCdUp && !controller.busy
                onClicked: controller.cdUp()
            }
            OBKButton {
                objectName: "refreshButton"
                text: qsTr("Refresh")
                enabled: !controller.busy
                onClicked: controller.currentPath === "" ? controller.listDirectory("/") : controller.refresh()
            }
            OBKButton {
                objectName: "uploadButton"
                text: qsTr("Upload")
                enabled: !controller.busy && controller.currentPath !== ""
                onClicked: uploadDialog.open()
            }
            OBKButton {
                objectName: "deleteFolderButton"
                text: qsTr("Delete folder")
                enabled: !controller.busy && controller.canCdUp
                onClicked: controller.enumerateForDelete(controller.currentPath)
            }
            Label {
                objectName: "currentPathLabel"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                text: controller.currentPath
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: controller.busy

            ProgressBar {
                Layout.fillWidth: true
                from: 0
                to: 1
                value: controller.deleteStepsTotal > 0
                       ? controller.deleteStepsDone / controller.deleteStepsTotal : controller.progress
                indeterminate: controller.listInProgress
            }
            OBKButton {
                objectName: "cancelButton"
                text: qsTr("Cancel")
                onClicked: controller.cancelActiveOperation()
            }
        }

        Label {
            objectName: "errorLabel"
            Layout.fillWidth: true
            visible: text !== ""
            color: "red"
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: controller.errorString
        }

        ListView {
            id: entryList
            objectName: "entryList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: controller.directoryEntryModel

            delegate: RowLayout {
                width: entryList.width
                required property string name
                required property bool isDirectory
                required property string sizeStr

                Label {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    text: (isDirectory ? "▸ " : "") + name

                    MouseArea {
                        anchors.fill: parent
                        enabled: isDirectory && !controller.busy
                        onDoubleClicked: controller.cd(name)
                    }
                }
                Label {
                    textFormat: Text.PlainText
                    text: sizeStr
                }
                OBKButton {
                    text: isDirectory ? qsTr("Open") : qsTr("Download")
                    enabled: !controller.busy
                    onClicked: {
                        if (isDirectory) {
                            controller.cd(name)
                        } else {
                            root._pendingDownloadName = name
                            downloadFolderDialog.open()
                        }
                    }
                }
                OBKButton {
                    visible: !isDirectory
                    text: qsTr("Delete")
                    enabled: !controller.busy
                    onClicked: {
                        const folder = controller.currentPath.endsWith("/") ? controller.currentPath : controller.currentPath + "/"
                        controller.deleteFile(folder + name)
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: controller.lastDownloadFile !== ""

            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                text: qsTr("Downloaded: %1").arg(controller.lastDownloadFile)
            }
            OBKButton {
                text: qsTr("Browse archive")
                visible: controller.lastDownloadIsArchive
                onClicked: controller.browseArchive(controller.lastDownloadFile)
            }
            OBKButton {
                text: controller.extracting ? qsTr("Cancel extraction") : qsTr("Extract")
                visible: controller.lastDownloadIsArchive
                onClicked: controller.extracting ? controller.cancelExtraction()
                                                 : controller.extractArchive(controller.lastDownloadFile)
            }
        }

        ListView {
            Layout.fillWidth: true
            Layout.preferredHeight: root._h * 6
            visible: controller.archiveModel.count > 0
            clip: true
            model: controller.archiveModel
            delegate: Label {
                required property string name
                textFormat: Text.PlainText
                text: name
            }
        }
    }

    // Refreshes the listing after a change the operator made.
    Connections {
        target: controller
        function onUploadComplete(remotePath, error) { if (!controller.busy) controller.refresh() }
        function onDeleteComplete(remotePath, error) { if (!controller.busy) controller.refresh() }
        function onRecursiveDeleteComplete(files, dirs, error) {
            // The folder shown is gone once the whole tree went.
            if (error === "" && controller.canCdUp) controller.cdUp()
            else if (files + dirs > 0) controller.refresh()
        }
    }
}
