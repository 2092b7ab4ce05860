import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// One offline set: what it holds, its download, renaming and deleting it.
// The default set is the whole cache; deleting it empties the cache.
OBKPopupDialog {
    id: root

    property var tileSet: null
    readonly property var _manager: Orbisk.mapEngineManager

    title: tileSet ? tileSet.name : ""
    buttons: tileSet && !tileSet.defaultSet ? Dialog.Ok | Dialog.Cancel : Dialog.Close

    onAccepted: {
        const name = _nameField.text.trim()
        if (tileSet && !tileSet.defaultSet && name !== "" && name !== tileSet.name) {
            _manager.renameTileSet(tileSet, name)
        }
    }

    ColumnLayout {
        objectName: "offlineInfoContent"
        spacing: ScreenTools.defaultFontPixelHeight / 2

        RowLayout {
            visible: root.tileSet && !root.tileSet?.defaultSet
            spacing: ScreenTools.defaultFontPixelWidth
            OBKLabel { text: qsTr("Name:") }
            OBKTextField {
                id: _nameField
                objectName: "offlineInfoName"
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 30
                text: root.tileSet ? root.tileSet?.name : ""
            }
        }

        GridLayout {
            columns: 2
            columnSpacing: ScreenTools.defaultFontPixelWidth
            visible: root.tileSet !== null

            OBKLabel { text: qsTr("Map type:"); visible: !root.tileSet?.defaultSet }
            OBKLabel { text: root.tileSet?.mapTypeStr; visible: !root.tileSet?.defaultSet }
            OBKLabel { text: qsTr("Zoom Levels:"); visible: !root.tileSet?.defaultSet }
            OBKLabel { text: root.tileSet?.minZoom + " - " + root.tileSet?.maxZoom; visible: !root.tileSet?.defaultSet }
            OBKLabel { text: qsTr("Total:") }
            OBKLabel {
                objectName: "offlineInfoTotal"
                text: root.tileSet?.totalTileCountStr + " (" + root.tileSet?.totalTilesSizeStr + ")"
            }
            OBKLabel { text: qsTr("Unique:"); visible: !root.tileSet?.defaultSet }
            OBKLabel {
                visible: !root.tileSet?.defaultSet
                text: root.tileSet?.uniqueTileCountStr + " (" + root.tileSet?.uniqueTileSizeStr + ")"
            }
            OBKLabel { text: qsTr("Downloaded:") }
            OBKLabel {
                objectName: "offlineInfoSaved"
                text: root.tileSet?.savedTileCountStr + " (" + root.tileSet?.savedTileSizeStr + ")"
            }
            OBKLabel { text: qsTr("Error Count:"); visible: root.tileSet?.errorCount > 0 }
            OBKLabel { text: root.tileSet?.errorCountStr; visible: root.tileSet?.errorCount > 0 }
        }

        RowLayout {
            spacing: ScreenTools.defaultFontPixelWidth

            OBKButton {
                objectName: "offlineInfoResume"
                text: qsTr("Resume Download")
                visible: root.tileSet && !root.tileSet?.defaultSet && !root.tileSet?.complete && !root.tileSet?.downloading
                onClicked: root.tileSet.resumeDownloadTask()
            }
            OBKButton {
                objectName: "offlineInfoCancel"
                text: qsTr("Cancel Download")
                visible: root.tileSet && root.tileSet?.downloading
                onClicked: root.tileSet.cancelDownloadTask()
            }
            OBKButton {
                objectName: "offlineInfoDelete"
                text: root.tileSet && root.tileSet?.defaultSet ? qsTr("Delete All") : qsTr("Delete")
                // A set that never got a tile can still go; the whole cache only when it holds something.
                enabled: root.tileSet && !root.tileSet?.deleting && !root.tileSet?.downloading
                         && (!root.tileSet?.defaultSet || root.tileSet?.savedTileSize > 0)
                onClicked: _confirmFactory.open()
            }
        }
    }

    OBKPopupDialogFactory { id: _confirmFactory; dialogComponent: _confirmComponent }

    Component {
        id: _confirmComponent
        OBKSimpleMessageDialog {
            title: qsTr("Confirm Delete")
            buttons: Dialog.Yes | Dialog.No
            text: root.tileSet && root.tileSet?.defaultSet
                  ? qsTr("This will delete all tiles, including the tile sets you have created yourself. Is this really what you want?")
                  : qsTr("Delete %1 and all its tiles?").arg(root.tileSet ? root.tileSet?.name : "")
            acceptFunction: function() {
                const set = root.tileSet
                root.close()
                root._manager.deleteTileSet(set)
            }
        }
    }
}
