import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The 3D viewer's switch, its map source and the OpenStreetMap file its buildings come from.
SettingsPage {
    id: root
    objectName: "settingsPage_3DView"

    readonly property var _viewer3D: Orbisk.settingsManager.viewer3DSettings

    SettingsGroupLayout {
        objectName: "settingsGroup_General"
        Layout.fillWidth: true
        heading: qsTranslate("Viewer3D.SettingsUI.json", "General")
        visible: root.sectionShown(0)

        SettingsFactRow { fact: root._viewer3D.enabled }
        SettingsFactRow {
            fact: root._viewer3D.mapProvider
            kind: "combo"
            controlEnabled: root._viewer3D.enabled.rawValue
        }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_Data"
        Layout.fillWidth: true
        heading: qsTranslate("Viewer3D.SettingsUI.json", "Data")
        visible: root.sectionShown(1)
        enabled: root._viewer3D.enabled.rawValue

        RowLayout {
            Layout.fillWidth: true
            visible: root._viewer3D.osmFilePath.userVisible
            spacing: ScreenTools.defaultFontPixelWidth

            LabelledFactTextField {
                Layout.fillWidth: true
                label: root._viewer3D.osmFilePath.label
                fact: root._viewer3D.osmFilePath
                // A path: wide enough to read where it leads.
                textFieldPreferredWidth: ScreenTools.defaultFontPixelWidth * 30
                textField.objectName: "settingsTextField_osmFilePath"
            }
            OBKButton {
                objectName: "viewer3DSelectOsmFile"
                text: qsTr("Select File")
                onClicked: _osmFileDialog.openForLoad()
            }
        }
        Repeater {
            model: [root._viewer3D.buildingLevelHeight, root._viewer3D.altitudeBias]
            SettingsFactRow { required property var modelData; fact: modelData; kind: "field" }
        }
        SettingsFactRow { fact: root._viewer3D.keepSceneAlive }
    }

    OBKFileDialog {
        id: _osmFileDialog
        title: qsTr("Select an OpenStreetMap file")
        nameFilters: [qsTr("OpenStreetMap files (*.osm *.xml)"), qsTr("All Files (*)")]
        onAcceptedForLoad: (file) => {
            root._viewer3D.osmFilePath.rawValue = file
            close()
        }
    }
}
