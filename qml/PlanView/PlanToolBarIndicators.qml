import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The Plan view's bar: file and vehicle flows of the plan, and what a click on the map does.
Rectangle {
    id: root

    property var planView: null
    property var planMasterController: null

    readonly property var _pmc: planMasterController
    readonly property bool _sync: !!_pmc && _pmc.syncInProgress
    readonly property bool _items: !!_pmc && _pmc.containsItems
    readonly property real _margin: ScreenTools.defaultFontPixelWidth * 0.75
    // The last upload went through; said until the operator goes on (a click or pan on the map,
    // another layer), the plan changes again or the next transfer starts. Said for good, it read
    // as the state of a plan edited since.
    property bool _uploaded: false

    function clearTransientStatus() {
        _uploaded = false
    }

    height: ScreenTools.defaultFontPixelHeight * 2.5
    color: _palette.toolbarBackground

    OBKPalette { id: _palette }

    Connections {
        target: root._pmc
        function onSendToVehicleFinished(succeeded) { root._uploaded = succeeded }
        function onDirtyForUploadChanged(dirtyForUpload) {
            if (dirtyForUpload) {
                root._uploaded = false
            }
        }
        function onSyncInProgressChanged() {
            if (root._sync) {
                root._uploaded = false
            }
        }
        function onManagerVehicleChanged() { root._uploaded = false }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: root._margin
        anchors.rightMargin: root._margin
        spacing: root._margin

        OBKButton {
            objectName: "planToolbar_open"
            text: qsTr("Open")
            enabled: !root._sync
            onClicked: { root.planView.clearAddOnClick(); root.planView.openPlan() }
        }
        OBKButton {
            objectName: "planToolbar_save"
            text: qsTr("Save")
            primary: !!root._pmc && root._pmc.dirtyForSave
            enabled: !root._sync && root._items
            onClicked: { root.planView.clearAddOnClick(); root.planView.save() }
        }
        OBKButton {
            objectName: "planToolbar_upload"
            text: qsTr("Upload")
            primary: !!root._pmc && root._pmc.dirtyForUpload && !root._pmc.offline
            visible: !root._sync
            enabled: !root._sync && root._items && !!root._pmc && !root._pmc.offline
            onClicked: { root.planView.clearAddOnClick(); root.planView.upload() }
        }
        OBKButton {
            objectName: "planToolbar_clear"
            text: qsTr("Clear")
            enabled: !root._sync
            onClicked: { root.planView.clearAddOnClick(); root.planView.clearPlan() }
        }
        OBKButton {
            id: _menuButton
            objectName: "planToolbar_menu"
            text: "\u2026"
            onClicked: { root.planView.clearAddOnClick(); _menu.open() }

            Popup {
                id: _menu
                objectName: "planToolbarMenu"
                y: _menuButton.height
                padding: root._margin
                Column {
                    spacing: root._margin / 2
                    OBKButton {
                        objectName: "planToolbar_saveKml"
                        text: qsTr("Save as KML")
                        enabled: !root._sync && root._items
                        onClicked: { _menu.close(); root.planView.saveKml() }
                    }
                    OBKButton {
                        objectName: "planToolbar_download"
                        text: qsTr("Download")
                        enabled: !root._sync && !!root._pmc && !root._pmc.offline
                        onClicked: { _menu.close(); root.planView.download() }
                    }
                }
            }
        }

        // One message at a time: side by side the hint and the upload news ran together into one
        // sentence. The news, being short-lived, goes first; the hint comes back after it.
        OBKLabel {
            objectName: "planToolbar_rallyHint"
            visible: !!root.planView && root.planView.editingLayer === PlanEditLayers.rallyPoints && !_uploadedLabel.visible
            text: qsTr("Click in map to add rally points")
        }

        OBKLabel {
            id: _uploadedLabel
            objectName: "planToolbar_uploaded"
            visible: root._uploaded && !root._sync
            text: qsTr("Plan uploaded to vehicle")
        }

        OBKProgressBar {
            objectName: "planToolbar_progress"
            visible: root._sync
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 20
            from: 0
            to: 1
            value: root.planView ? root.planView.missionController.progressPct : 0
        }

        Item { Layout.fillWidth: true }
    }
}
