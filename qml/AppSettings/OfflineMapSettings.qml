import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The offline tile sets: one row per set, and Add, Import and Export with the
// progress of an import or export.
ColumnLayout {
    id: root

    readonly property var _manager: Orbisk.mapEngineManager
    readonly property var _appSettings: Orbisk.settingsManager.appSettings
    // The manager's ImportAction values.
    readonly property int _actionImporting: 1
    readonly property int _actionExporting: 2
    readonly property int _actionDone: 3
    // Import and export run one at a time; while one runs the buttons wait.
    readonly property bool _busy: _manager.importAction === _actionImporting || _manager.importAction === _actionExporting
    readonly property string _extension: _appSettings.tilesetFileExtension

    spacing: ScreenTools.defaultFontPixelHeight / 2

    Component.onCompleted: _manager.loadTileSets()

    Connections {
        target: root._manager
        function onErrorMessageChanged() {
            if (root._manager.errorMessage !== "") {
                _errorFactory.open({ title: qsTr("Offline Maps"), text: root._manager.errorMessage })
            }
        }
    }

    Repeater {
        model: root._manager.tileSets

        delegate: OBKButton {
            id: _row

            required property var object
            readonly property var tileSet: object

            objectName: "offlineSetRow_" + tileSet.name
            Layout.fillWidth: true
            enabled: !tileSet.deleting
            onClicked: _infoFactory.open({ tileSet: _row.tileSet })

            contentItem: RowLayout {
                spacing: ScreenTools.defaultFontPixelWidth

                OBKLabel {
                    objectName: "offlineSetName_" + _row.tileSet.name
                    Layout.fillWidth: true
                    text: _row.tileSet.name
                    elide: Text.ElideRight
                }
                OBKLabel {
                    objectName: "offlineSetStatus_" + _row.tileSet.name
                    text: _row.tileSet.downloadStatus
                }
                OBKLabel {
                    objectName: "offlineSetCount_" + _row.tileSet.name
                    text: _row.tileSet.totalTileCountStr
                    visible: _row.tileSet.totalTileCount > 0
                }
                Rectangle {
                    implicitWidth: ScreenTools.defaultFontPixelHeight / 2
                    implicitHeight: implicitWidth
                    radius: implicitWidth / 2
                    color: _row.tileSet.complete ? "green" : "red"
                }
            }
        }
    }

    RowLayout {
        spacing: ScreenTools.defaultFontPixelWidth

        OBKButton {
            objectName: "offlineAddButton"
            text: qsTr("Add")
            enabled: !root._busy
            onClicked: _editorFactory.open()
        }
        OBKButton {
            objectName: "offlineImportButton"
            text: qsTr("Import")
            enabled: !root._busy
            onClicked: {
                root._manager.resetAction()
                _importFactory.open()
            }
        }
        OBKButton {
            objectName: "offlineExportButton"
            text: qsTr("Export")
            enabled: !root._busy && root._manager.tileSets.count > 0
            onClicked: _exportFactory.open()
        }
    }

    OBKProgressBar {
        objectName: "offlineActionProgress"
        Layout.fillWidth: true
        visible: root._busy
        from: 0
        to: 100
        value: root._manager.actionProgress
    }

    OBKLabel {
        objectName: "offlineActionDone"
        visible: root._manager.importAction === root._actionDone
        text: qsTr("Done")
    }

    OBKPopupDialogFactory { id: _errorFactory; dialogComponent: _errorComponent }
    OBKPopupDialogFactory { id: _editorFactory; dialogComponent: _editorComponent }
    OBKPopupDialogFactory { id: _infoFactory; dialogComponent: _infoComponent }
    OBKPopupDialogFactory { id: _importFactory; dialogComponent: _importComponent }
    OBKPopupDialogFactory { id: _exportFactory; dialogComponent: _exportComponent }

    Component { id: _errorComponent; OBKSimpleMessageDialog { } }
    Component { id: _editorComponent; OfflineMapEditor { } }
    Component { id: _infoComponent; OfflineMapInfo { } }

    OBKFileDialog {
        id: _importFile
        title: qsTr("Import Tile Sets")
        folder: root._appSettings.savePath.rawValue
        nameFilters: [qsTr("Tile Sets (*.%1)").arg(root._extension), qsTr("Archives (*.zip *.tar *.tar.gz *.tgz)"),
                      qsTr("All Files (*)")]
        onAcceptedForLoad: (file) => {
            // A tile database goes straight in; anything else is taken for an archive that holds one.
            if (/\.(db|sqlite)$/i.test(file) || file.toLowerCase().endsWith("." + root._extension.toLowerCase())) {
                root._manager.importSets(file)
            } else {
                root._manager.importArchive(file)
            }
        }
    }

    OBKFileDialog {
        id: _exportFile
        title: qsTr("Export Tile Sets")
        folder: root._appSettings.savePath.rawValue
        nameFilters: [qsTr("Tile Sets (*.%1)").arg(root._extension)]
        defaultSuffix: root._extension
        onAcceptedForSave: (file) => root._manager.exportSets(file)
    }

    Component {
        id: _importComponent

        OBKPopupDialog {
            title: qsTr("Import Tile Sets")
            buttons: Dialog.Ok | Dialog.Cancel
            onAccepted: _importFile.openForLoad()

            ColumnLayout {
                objectName: "offlineImportContent"
                spacing: ScreenTools.defaultFontPixelHeight / 2

                OBKRadioButton {
                    objectName: "offlineImportAppend"
                    text: qsTr("Append to existing sets")
                    checked: !root._manager.importReplace
                    onClicked: root._manager.importReplace = false
                }
                OBKRadioButton {
                    objectName: "offlineImportReplace"
                    text: qsTr("Replace existing sets")
                    checked: root._manager.importReplace
                    onClicked: root._manager.importReplace = true
                }
            }
        }
    }

    Component {
        id: _exportComponent

        OBKPopupDialog {
            title: qsTr("Export Tile Sets")
            buttons: Dialog.Ok | Dialog.Cancel
            acceptButtonEnabled: root._manager.selectedCount > 0
            onAccepted: _exportFile.openForSave()

            ColumnLayout {
                objectName: "offlineExportContent"
                spacing: ScreenTools.defaultFontPixelHeight / 2

                Repeater {
                    model: root._manager.tileSets
                    delegate: OBKCheckBox {
                        required property var object
                        objectName: "offlineExportCheck_" + object.name
                        text: object.name
                        checked: object.selected
                        onClicked: object.selected = checked
                    }
                }
                RowLayout {
                    OBKButton { text: qsTr("Select All"); onClicked: root._manager.selectAll() }
                    OBKButton { text: qsTr("Select None"); onClicked: root._manager.selectNone() }
                }
            }
        }
    }
}
