import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The active vehicle's files over MAVLink FTP: browse, download into a chosen folder, upload,
// delete a file or (after its manifest is confirmed) a folder, with progress and cancel, and the
// last downloaded archive opened or extracted. Names come from the vehicle: they are shown as
// plain text only.
ColumnLayout {
    id: root
    objectName: "ftpFileBrowser"

    property string rootPath: "/"
    property var nameFilters: []
    property bool allowNavigation: true
    property bool showDirectories: true
    readonly property alias controller: _controller

    readonly property real _w: ScreenTools.defaultFontPixelWidth
    readonly property real _h: ScreenTools.defaultFontPixelHeight
    readonly property var _vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null
    readonly property bool fileActionsAllowed: !_controller.busy && !(_vehicle && _vehicle.armed)
    readonly property real largeDownloadBytes: 10 * 1024 * 1024

    property string _pendingDownloadName: ""
    property string _pageError: ""
    property string _savedTo: ""
    property string _deleteStatus: ""
    property string _deletingFolder: ""

    spacing: _h / 2

    // The controller follows the active vehicle and forgets the folder when it changes: the new
    // vehicle is shown from the root path.
    FTPController {
        id: _controller
        objectName: "ftpController"
        onDeleteManifestReadyChanged: if (deleteManifestReady) _dialogs.open(_deleteFolderComponent)
        onCurrentPathChanged: if (currentPath === "") Qt.callLater(root._list, root.rootPath, qsTr("Unable to list %1"))
    }

    Component.onCompleted: _list(rootPath, qsTr("Unable to list %1"))

    OBKPalette { id: _palette; colorGroupEnabled: root.enabled }

    function _joinPath(folder, name) {
        return folder.endsWith("/") ? folder + name : folder + "/" + name
    }

    function _fail(ok, message) {
        _pageError = ok ? "" : message
        return ok
    }

    function _list(path, failMessage) {
        _savedTo = ""
        return _fail(_controller.listDirectory(path), failMessage.arg(path))
    }

    function _localPath(url) {
        return decodeURIComponent(url.toString().replace(/^file:\/\//, ""))
    }

    function entryShown(name, isDirectory) {
        if (isDirectory) {
            return showDirectories
        }
        if (nameFilters.length === 0) {
            return true
        }
        return nameFilters.some((suffix) => name.endsWith(suffix))
    }

    function openFolder(name) {
        if (!allowNavigation || _controller.busy) {
            return
        }
        _fail(_controller.cd(name), qsTr("Unable to open folder %1").arg(name))
    }

    function requestDownload(name, size, sizeText) {
        _pendingDownloadName = name
        if (size > largeDownloadBytes) {
            _dialogs.openMessage(qsTr("Download File"),
                                 qsTr("%1 is %2. It is transferred over the telemetry link, so it can take many minutes and will slow telemetry down until it finishes.\n\nDownload it anyway?").arg(name).arg(sizeText),
                                 Dialog.Yes | Dialog.Cancel, _chooseDownloadFolder)
        } else {
            _chooseDownloadFolder()
        }
    }

    function _chooseDownloadFolder() {
        const logFolder = Orbisk.settingsManager ? Orbisk.settingsManager.appSettings.logSavePath : ""
        if (logFolder !== "") {
            _downloadFolderDialog.currentFolder = "file://" + logFolder
        }
        _downloadFolderDialog.open()
    }

    function requestUpload(localFile) {
        const name = localFile.substring(localFile.lastIndexOf("/") + 1)
        const upload = () => {
            _savedTo = ""
            _fail(_controller.uploadFile(localFile, _joinPath(_controller.currentPath, name)),
                  qsTr("Unable to upload %1").arg(name))
        }
        if (_controller.hasFileEntry(name)) {
            _dialogs.openMessage(qsTr("Upload File"),
                                 qsTr("%1 already exists on the vehicle. Uploading replaces it and its current contents are lost.\n\nUpload it anyway?").arg(name),
                                 Dialog.Yes | Dialog.Cancel, upload)
        } else {
            upload()
        }
    }

    function fileHazardNote(path) {
        const upper = path.toUpperCase()
        if (upper.indexOf("@MAV_LOG") !== -1) {
            return qsTr("This file is a flight log: once deleted it cannot be downloaded again.")
        }
        if (upper.indexOf("/SCRIPTS") !== -1 || upper.endsWith(".LUA")) {
            return qsTr("This file is a script the vehicle may run: deleting it changes what the vehicle does.")
        }
        return ""
    }

    function requestFileDelete(name) {
        const path = _joinPath(_controller.currentPath, name)
        const hazard = fileHazardNote(path)
        const text = qsTr("Permanently delete %1 from the vehicle? This cannot be undone.").arg(path)
        _dialogs.openMessage(qsTr("Delete File"), hazard === "" ? text : hazard + "\n\n" + text,
                             Dialog.Yes | Dialog.Cancel, () => {
                                 _savedTo = ""
                                 _fail(_controller.deleteFile(path), qsTr("Unable to delete %1").arg(name))
                             })
    }

    // Only a plain folder below the root: never the root, a firmware area ("@...") or a path that
    // could step elsewhere.
    function canDeleteFolder(path) {
        if (path === "" || path.indexOf("://") !== -1 || path.toLowerCase().indexOf(";comp=") !== -1) {
            return false
        }
        const segments = path.split("/").filter((segment) => segment !== "")
        if (segments.length === 0 || segments[0].startsWith("@")) {
            return false
        }
        return !segments.some((segment) => segment === "." || segment === "..")
    }

    function folderHazardNote(path) {
        const segments = path.split("/").filter((segment) => segment !== "").map((segment) => segment.toUpperCase())
        if (segments.some((segment) => segment === "LOG" || segment === "LOGS" || segment.startsWith("@MAV_LOG"))) {
            return qsTr("This folder holds flight logs: once deleted they cannot be downloaded again.")
        }
        if (segments.some((segment) => segment === "SCRIPTS")) {
            return qsTr("This folder holds scripts the vehicle may run: deleting them changes what the vehicle does.")
        }
        return ""
    }

    function formatBytes(bytes) {
        if (bytes < 1024) {
            return qsTr("%1 bytes").arg(bytes)
        }
        const units = [qsTr("%1 kB"), qsTr("%1 MB"), qsTr("%1 GB")]
        let value = bytes / 1024
        let unit = 0
        while (value >= 1024 && unit < units.length - 1) {
            value /= 1024
            unit++
        }
        return units[unit].arg(value.toFixed(1))
    }

    function requestFolderDelete(name) {
        const path = _joinPath(_controller.currentPath, name)
        if (!canDeleteFolder(path)) {
            return
        }
        _savedTo = ""
        _deletingFolder = path
        _deleteStatus = qsTr("Working out what is inside %1...").arg(path)
        if (!_fail(_controller.enumerateForDelete(path), qsTr("Unable to delete %1").arg(name))) {
            _deleteStatus = ""
        }
    }

    FolderDialog {
        id: _downloadFolderDialog
        objectName: "ftpFileBrowser_downloadFolderDialog"
        title: qsTr("Select Download Folder")
        onAccepted: {
            const name = root._pendingDownloadName
            root._savedTo = ""
            root._fail(_controller.downloadEntry(name, root._localPath(selectedFolder)),
                       qsTr("Unable to download %1").arg(name))
        }
    }

    FileDialog {
        id: _uploadDialog
        objectName: "ftpFileBrowser_uploadDialog"
        title: qsTr("Select File to Upload")
        fileMode: FileDialog.OpenFile
        onAccepted: root.requestUpload(root._localPath(selectedFile))
    }

    // The page's own dialogs, in its window.
    QtObject {
        id: _dialogs

        property string _title
        property string _text
        property int _buttons
        property var _acceptFn

        readonly property Component _messageComponent: Component {
            OBKPopupDialog {
                objectName: "ftpFileBrowser_messageDialog"
                title: _dialogs._title
                buttons: _dialogs._buttons
                readonly property var _acceptFn: _dialogs._acceptFn
                onAccepted: _acceptFn()

                OBKLabel {
                    objectName: "ftpFileBrowser_messageText"
                    width: ScreenTools.defaultFontPixelWidth * 55
                    wrapMode: Text.WordWrap
                    textFormat: Text.PlainText
                    text: _dialogs._text
                }
            }
        }

        function openMessage(title, text, buttons, acceptFn) {
            _title = title
            _text = text
            _buttons = buttons
            _acceptFn = acceptFn
            return open(_messageComponent)
        }

        function open(component) {
            const dialog = component.createObject(root)
            if (dialog) {
                dialog.open()
            }
            return dialog
        }
    }

    Component {
        id: _deleteFolderComponent

        OBKPopupDialog {
            id: _deleteFolderDialog
            objectName: "ftpFileBrowser_deleteFolderDialog"
            title: qsTr("Delete Folder")
            buttons: Dialog.Cancel
            onRejected: {
                _controller.abortDelete()
                root._deleteStatus = ""
            }

            ColumnLayout {
                width: ScreenTools.defaultFontPixelWidth * 55
                spacing: root._h / 2

                OBKLabel {
                    objectName: "ftpFileBrowser_deleteFolderHazard"
                    Layout.fillWidth: true
                    visible: text !== ""
                    wrapMode: Text.WordWrap
                    color: _palette.warningText
                    text: root.folderHazardNote(root._deletingFolder)
                }
                OBKLabel {
                    objectName: "ftpFileBrowser_deleteFolderText"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    textFormat: Text.PlainText
                    text: qsTr("Delete %1 permanently? %2 files and %3 folders, %4. This cannot be undone.")
                          .arg(root._deletingFolder).arg(_controller.deleteManifestFileCount)
                          .arg(_controller.deleteManifestDirCount).arg(root.formatBytes(_controller.deleteManifestTotalBytes))
                }
                OBKButton {
                    objectName: "ftpFileBrowser_deleteFolderConfirm"
                    text: qsTr("Delete Folder")
                    backgroundColor: "red"
                    textColor: "white"
                    onClicked: {
                        _controller.executeDelete()
                        _deleteFolderDialog.close()
                    }
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: root._w
        Layout.rightMargin: root._w

        OBKButton {
            objectName: "ftpFileBrowser_up"
            text: qsTr("Up")
            enabled: root.allowNavigation && _controller.canCdUp && !_controller.busy
            onClicked: root._fail(_controller.cdUp(), qsTr("Unable to open the parent folder"))
        }
        OBKButton {
            objectName: "ftpFileBrowser_refresh"
            text: qsTr("Refresh")
            enabled: !_controller.busy
            onClicked: {
                if (_controller.currentPath === "") {
                    root._list(root.rootPath, qsTr("Unable to list %1"))
                } else {
                    root._fail(_controller.refresh(), qsTr("Unable to refresh %1").arg(_controller.currentPath))
                }
            }
        }
        OBKButton {
            objectName: "ftpFileBrowser_upload"
            text: qsTr("Upload")
            enabled: root.fileActionsAllowed && _controller.currentPath !== ""
            onClicked: _uploadDialog.open()
        }
        OBKButton {
            objectName: "ftpFileBrowser_cancel"
            text: qsTr("Cancel")
            visible: _controller.busy
            onClicked: _controller.cancelActiveOperation()
        }
        OBKLabel {
            objectName: "ftpFileBrowser_currentPath"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            text: _controller.currentPath
        }
        BusyIndicator {
            objectName: "ftpFileBrowser_busy"
            Layout.preferredHeight: root._h * 1.5
            Layout.preferredWidth: root._h * 1.5
            running: _controller.busy
            visible: running
        }
    }

    OBKProgressBar {
        objectName: "ftpFileBrowser_progress"
        Layout.fillWidth: true
        Layout.leftMargin: root._w
        Layout.rightMargin: root._w
        visible: _controller.busy
        from: 0
        to: 1
        value: _controller.deleteStepsTotal > 0 ? _controller.deleteStepsDone / _controller.deleteStepsTotal
                                                : _controller.progress
        indeterminate: _controller.listInProgress
    }

    OBKLabel {
        objectName: "ftpFileBrowser_deleteStatus"
        Layout.fillWidth: true
        Layout.leftMargin: root._w
        visible: text !== ""
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: _controller.deleteStepsTotal > 0 && _controller.busy
              ? qsTr("Deleting %1: step %2 of %3").arg(root._deletingFolder).arg(_controller.deleteStepsDone)
                                                  .arg(_controller.deleteStepsTotal)
              : root._deleteStatus
    }

    OBKLabel {
        objectName: "ftpFileBrowser_error"
        Layout.fillWidth: true
        Layout.leftMargin: root._w
        visible: text !== ""
        color: _palette.warningText
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: _controller.errorString !== "" ? _controller.errorString : root._pageError
    }

    OBKLabel {
        objectName: "ftpFileBrowser_savedTo"
        Layout.fillWidth: true
        Layout.leftMargin: root._w
        visible: root._savedTo !== ""
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        text: qsTr("Saved to %1").arg(root._savedTo)
    }

    ListView {
        id: _entryList
        objectName: "ftpFileBrowser_list"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: _controller.directoryEntryModel

        delegate: Rectangle {
            id: _rowItem
            objectName: "ftpFileBrowser_row_" + name
            required property int index
            required property string name
            required property bool isDirectory
            required property var size
            required property string sizeStr
            required property var modTime
            required property bool hasModTime

            readonly property bool _folderDeletable: root.canDeleteFolder(root._joinPath(_controller.currentPath, name))

            width: _entryList.width
            height: visible ? _rowLayout.implicitHeight + root._h / 4 : 0
            visible: root.entryShown(name, isDirectory)
            color: index % 2 ? _palette.windowShadeDark : "transparent"

            MouseArea {
                anchors.fill: parent
                enabled: _rowItem.isDirectory
                onClicked: root.openFolder(_rowItem.name)
                onDoubleClicked: root.openFolder(_rowItem.name)
            }

            RowLayout {
                id: _rowLayout
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: root._w
                anchors.rightMargin: root._w

                // Drawn, not a character: the emoji glyphs are missing from many systems' fonts.
                Item {
                    // The icon is a text line high and wide; the rest keeps it off the name.
                    Layout.preferredWidth: ScreenTools.defaultFontPixelHeight + root._w
                    Layout.preferredHeight: ScreenTools.defaultFontPixelHeight
                    OBKColoredImage {
                        objectName: _rowItem.isDirectory ? "ftpFileBrowser_folderIcon" : "ftpFileBrowser_fileIcon"
                        anchors.verticalCenter: parent.verticalCenter
                        height: ScreenTools.defaultFontPixelHeight
                        width: height
                        source: _rowItem.isDirectory ? "qrc:/qmlimages/OnboardFilesIcon.svg" : "qrc:/qmlimages/Files.svg"
                        color: _palette.text
                    }
                }
                OBKLabel {
                    objectName: "ftpFileBrowser_name"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    text: _rowItem.name
                }
                OBKLabel {
                    Layout.preferredWidth: root._w * 10
                    textFormat: Text.PlainText
                    text: _rowItem.isDirectory ? "" : _rowItem.sizeStr
                }
                OBKLabel {
                    Layout.preferredWidth: root._w * 18
                    text: _rowItem.hasModTime ? _rowItem.modTime.toLocaleString(Qt.locale(), Locale.ShortFormat) : "\u2014"
                }
                OBKButton {
                    objectName: "ftpFileBrowser_download"
                    visible: !_rowItem.isDirectory
                    text: qsTr("Download")
                    enabled: !_controller.busy
                    onClicked: root.requestDownload(_rowItem.name, _rowItem.size, _rowItem.sizeStr)
                }
                OBKButton {
                    objectName: _rowItem.isDirectory ? "ftpFileBrowser_deleteFolder" : "ftpFileBrowser_delete"
                    text: _rowItem.isDirectory ? qsTr("Delete folder") : qsTr("Delete")
                    enabled: root.fileActionsAllowed && (!_rowItem.isDirectory || _rowItem._folderDeletable)
                    onClicked: _rowItem.isDirectory ? root.requestFolderDelete(_rowItem.name)
                                                    : root.requestFileDelete(_rowItem.name)
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: root._w
        visible: _controller.lastDownloadIsArchive && root._savedTo !== ""

        OBKButton {
            text: qsTr("Browse archive")
            onClicked: _controller.browseArchive(_controller.lastDownloadFile)
        }
        OBKButton {
            text: _controller.extracting ? qsTr("Cancel extraction") : qsTr("Extract")
            onClicked: _controller.extracting ? _controller.cancelExtraction()
                                              : _controller.extractArchive(_controller.lastDownloadFile)
        }
    }

    ListView {
        Layout.fillWidth: true
        Layout.preferredHeight: root._h * 6
        visible: _controller.archiveModel.count > 0
        clip: true
        model: _controller.archiveModel
        delegate: OBKLabel {
            required property string name
            textFormat: Text.PlainText
            text: name
        }
    }

    // Refreshes the listing after a change the operator made and reports the outcome.
    Connections {
        target: _controller
        function onDownloadComplete(filePath, error) {
            if (error === "") {
                root._savedTo = filePath
            }
        }
        function onUploadComplete(remotePath, error) {
            if (error === "" && !_controller.busy) {
                _controller.refresh()
            }
        }
        function onDeleteComplete(remotePath, error) {
            if (error === "" && !_controller.busy) {
                _controller.refresh()
            }
        }
        function onRecursiveDeleteComplete(files, dirs, error) {
            const folder = root._deletingFolder
            if (error === "") {
                root._deleteStatus = qsTr("Deleted %1: %2 files and %3 folders").arg(folder).arg(files).arg(dirs)
            } else if (files + dirs > 0) {
                root._deleteStatus = qsTr("%1 was only partly deleted: %2 files and %3 folders were removed, the rest is still on the vehicle.")
                                     .arg(folder).arg(files).arg(dirs)
            } else {
                root._deleteStatus = qsTr("%1 was not deleted, nothing was removed.").arg(folder)
            }
            if (!_controller.busy) {
                _controller.refresh()
            }
        }
    }
}
