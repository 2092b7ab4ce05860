import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

SettingsPage {
    id: root
    objectName: "settingsPage_Maps"

    readonly property var _app: Orbisk.settingsManager.appSettings
    readonly property var _maps: Orbisk.settingsManager.mapsSettings
    readonly property var _sectionFacts: [
        null,
        null,
        [_app.tiandituToken, _app.mapboxToken, _app.esriToken, _app.linzKey, _app.vworldToken, _app.openaipToken],
        [_app.mapboxAccount, _app.mapboxStyle],
        [_app.customURL],
        [_maps.maxCacheDiskSize, _maps.maxCacheMemorySize]
    ]

    function sectionVisible(index) {
        const facts = _sectionFacts[index]
        return facts === null || facts.some(fact => fact.userVisible)
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_MapProvider"
        Layout.fillWidth: true
        heading: qsTranslate("Maps.SettingsUI.json", "Map Provider")
        visible: root.sectionShown(0)

        MapProviderSettings { Layout.fillWidth: true }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_OfflineMaps"
        Layout.fillWidth: true
        heading: qsTranslate("Maps.SettingsUI.json", "Offline Maps")
        visible: root.sectionShown(1)

        OfflineMapSettings { Layout.fillWidth: true }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_Tokens"
        Layout.fillWidth: true
        heading: qsTranslate("Maps.SettingsUI.json", "Tokens")
        visible: root.sectionShown(2) && root.sectionVisible(2)

        Repeater {
            model: root._sectionFacts[2]
            delegate: SecretFactRow { required property var modelData; fact: modelData }
        }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_MapboxLogin"
        Layout.fillWidth: true
        heading: qsTranslate("Maps.SettingsUI.json", "Mapbox Login")
        visible: root.sectionShown(3) && root.sectionVisible(3)

        SettingsFactRow { fact: root._app.mapboxAccount; kind: "field" }
        SettingsFactRow { fact: root._app.mapboxStyle; kind: "field" }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_CustomMapURL"
        Layout.fillWidth: true
        heading: qsTranslate("Maps.SettingsUI.json", "Custom Map URL")
        visible: root.sectionShown(4) && root.sectionVisible(4)

        SettingsFactRow {
            fact: root._app.customURL
            kind: "field"
            textFieldPreferredWidth: ScreenTools.defaultFontPixelWidth * 40
        }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_TileCache"
        Layout.fillWidth: true
        heading: qsTranslate("Maps.SettingsUI.json", "Tile Cache")
        visible: root.sectionShown(5) && root.sectionVisible(5)

        SettingsFactRow { fact: root._maps.maxCacheDiskSize; kind: "field" }
        SettingsFactRow { fact: root._maps.maxCacheMemorySize; kind: "field" }
    }

    // A token is typed like a password: it should not be read over the operator's shoulder.
    component SecretFactRow: SettingsRow {
        id: _secretRow
        LabelledFactTextField {
            Layout.fillWidth: true
            label: _secretRow.fact.label
            fact: _secretRow.fact
            textFieldPreferredWidth: ScreenTools.defaultFontPixelWidth * 30
            textField.objectName: "settingsTextField_" + _secretRow.fact.name
            textField.echoMode: TextInput.Password
        }
    }
}
