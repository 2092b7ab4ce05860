import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Picks a file or folder to load or save: the platform's own dialog, or a
// list-based picker over one folder where the core plug-in asks for it.
Item {
    id: root

    property string folder
    property var nameFilters: []
    property string title
    property bool selectFolder: false
    property string defaultSuffix

    signal acceptedForLoad(string file)
    signal acceptedForSave(string file)
    signal rejected
    signal fileImportedNotify

    property bool _useListPicker: Orbisk.corePlugin !== null && Orbisk.corePlugin.options.useMobileFileDialog
    property bool _forLoad: true
    property var _picker: null

    visible: false

    function openForLoad() {
        _forLoad = true
        if (_takeTestFile()) {
            return
        }
        if (_useListPicker && folder !== "") {
            _picker = _openPickerFactory.open()
        } else if (selectFolder) {
            _folderDialog.open()
        } else {
            _fileDialog.fileMode = FileDialog.OpenFile
            _fileDialog.open()
        }
    }

    function openForSave() {
        _forLoad = false
        if (_takeTestFile()) {
            return
        }
        if (_useListPicker && folder !== "") {
            _picker = _savePickerFactory.open()
        } else {
            _fileDialog.fileMode = FileDialog.SaveFile
            _fileDialog.open()
        }
    }

    function close() {
        _fileDialog.close()
        _folderDialog.close()
        if (_picker) {
            _picker.close()
        }
    }

    // The patterns of the name filters: "Plan files (*.plan *.json)" gives both,
    // a bare "*.plan" itself. The list-based picker has no use for match-all patterns.
    function _patterns(dropMatchAll) {
        const patterns = []
        for (const filter of nameFilters) {
            const inParentheses = filter.match(/\(([^()]*)\)\s*$/)
            for (const pattern of (inParentheses ? inParentheses[1] : filter).split(/\s+/)) {
                if (pattern === "" || (dropMatchAll && (pattern === "*" || pattern === "*.*"))) {
                    continue
                }
                patterns.push(pattern)
            }
        }
        return patterns
    }

    function _takeTestFile() {
        if (!OBKFileDialogController.testHookArmed()) {
            return false
        }
        const file = OBKFileDialogController.takeTestNextFile()
        if (file === "") {
            rejected()
        } else if (_forLoad) {
            acceptedForLoad(file)
        } else {
            acceptedForSave(file)
        }
        return true
    }

    function _fullName(name) {
        return OBKFileDialogController.fullyQualifiedFilename(folder, name, _patterns(true))
    }

    // "file:///" and an absolute path would give a URL with an empty first folder on Unix.
    readonly property url _folderUrl: "file:///" + folder.replace(/^\/+/, "")

    FileDialog {
        id: _fileDialog
        title: root.title
        currentFolder: root._folderUrl
        nameFilters: root.nameFilters
        defaultSuffix: root.defaultSuffix
        onAccepted: {
            const file = OBKFileDialogController.urlToLocalFile(selectedFile)
            if (root._forLoad) {
                root.acceptedForLoad(file)
            } else {
                root.acceptedForSave(file)
            }
        }
        onRejected: root.rejected()
    }

    FolderDialog {
        id: _folderDialog
        title: root.title
        currentFolder: root._folderUrl
        onAccepted: root.acceptedForLoad(OBKFileDialogController.urlToLocalFile(selectedFolder))
        onRejected: root.rejected()

        // Qt's own folder dialog (no native one here) chooses only a folder selected in its list:
        // in a folder without subfolders, such as a fresh Logs folder, Open stayed disabled and the
        // operator had to go up a level. With nothing selected, the folder shown is the choice.
        function _chooseShownFolder() {
            if (visible && selectedFolder.toString() === "") {
                selectedFolder = currentFolder
            }
        }
        onVisibleChanged: _chooseShownFolder()
        onCurrentFolderChanged: _chooseShownFolder()
        onSelectedFolderChanged: _chooseShownFolder()
    }

    OBKPopupDialogFactory { id: _openPickerFactory; dialogComponent: _openPickerComponent }
    OBKPopupDialogFactory { id: _savePickerFactory; dialogComponent: _savePickerComponent }

    // The files of the folder with a "Delete" menu each; shared by both pickers.
    component FileList: ColumnLayout {
        id: _list

        required property var fileDialog
        property var files: []
        signal fileClicked(string file)

        function refresh() {
            files = OBKFileDialogController.getFiles(fileDialog.folder, fileDialog._patterns(true))
        }

        Component.onCompleted: refresh()

        Repeater {
            model: _list.files

            FileButton {
                Layout.fillWidth: true
                text: modelData
                onClicked: _list.fileClicked(_list.fileDialog._fullName(modelData))
                onHamburgerClicked: {
                    _fileMenu.file = modelData
                    _fileMenu.popup()
                }
            }
        }

        OBKMenu {
            id: _fileMenu

            property string file

            OBKMenuItem {
                objectName: "fileDialog_deleteItem"
                text: qsTr("Delete")
                onTriggered: {
                    OBKFileDialogController.deleteFile(_list.fileDialog._fullName(_fileMenu.file))
                    _list.refresh()
                }
            }
        }
    }

    Component {
        id: _openPickerComponent

        OBKPopupDialog {
            id: _openPicker

            property bool _importing: false

            title: root.title
            buttons: Dialog.Cancel
            onRejected: root.rejected()

            Connections {
                target: OBKFileDialogController
                enabled: _openPicker._importing
                function onFileImported() {
                    _openPicker._importing = false
                    _openFiles.refresh()
                    root.fileImportedNotify()
                }
                function onImportFailed(errorMessage) {
                    _openPicker._importing = false
                    Orbisk.showMessageDialog(_openPicker, qsTr("Import"), errorMessage)
                }
            }

            ColumnLayout {
                width: ScreenTools.defaultFontPixelWidth * 40
                spacing: ScreenTools.defaultFontPixelHeight / 2

                OBKLabel {
                    Layout.fillWidth: true
                    wrapMode: Text.WrapAnywhere
                    text: qsTr("Path: %1").arg(ScreenTools.isMobile
                                               ? OBKFileDialogController.fullFolderPathToShortMobilePath(root.folder)
                                               : root.folder)
                }

                FileList {
                    id: _openFiles
                    fileDialog: root
                    Layout.fillWidth: true
                    onFileClicked: (file) => {
                        _openPicker.close()
                        root.acceptedForLoad(file)
                    }
                }

                OBKLabel {
                    text: qsTr("No files")
                    visible: _openFiles.files.length === 0
                }

                OBKButton {
                    text: qsTr("Import")
                    visible: ScreenTools.isAndroid
                    enabled: !_openPicker._importing
                    onClicked: {
                        _openPicker._importing = true
                        OBKFileDialogController.importFromNativePicker()
                    }
                }
            }
        }
    }

    Component {
        id: _savePickerComponent

        OBKPopupDialog {
            id: _savePicker

            property string warningText

            title: root.title
            buttons: Dialog.Cancel | Dialog.Ok
            onRejected: root.rejected()
            onAccepted: {
                const name = _nameField.text
                if (name === "") {
                    preventClose = true
                    return
                }
                const file = root._fullName(name)
                // Replacing a file takes a second Ok with the warning in view.
                if (warningText === "" && OBKFileDialogController.fileExists(file)) {
                    warningText = qsTr("The file %1 exists. Click Save again to replace it.").arg(name)
                    preventClose = true
                    return
                }
                root.acceptedForSave(file)
            }

            ColumnLayout {
                width: ScreenTools.defaultFontPixelWidth * 40
                spacing: ScreenTools.defaultFontPixelHeight / 2

                OBKLabel { text: qsTr("New file name:") }

                OBKTextField {
                    id: _nameField
                    objectName: "fileDialog_nameField"
                    Layout.fillWidth: true
                    onTextChanged: _savePicker.warningText = ""
                }

                OBKLabel {
                    objectName: "fileDialog_warning"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: _savePicker.warningText
                    visible: text !== ""
                }

                SectionHeader {
                    Layout.fillWidth: true
                    text: qsTr("Save to existing file:")
                    visible: _saveFiles.files.length > 0
                }

                FileList {
                    id: _saveFiles
                    fileDialog: root
                    Layout.fillWidth: true
                    onFileClicked: (file) => {
                        _savePicker.close()
                        root.acceptedForSave(file)
                    }
                }
            }
        }
    }
}
