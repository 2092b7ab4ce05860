import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The provider and map type of the flight maps, and the terrain height provider.
ColumnLayout {
    id: root

    readonly property var _manager: Orbisk.mapEngineManager
    readonly property var _flightMap: Orbisk.settingsManager.flightMapSettings
    readonly property string _provider: _flightMap.mapProvider.rawValue
    readonly property var _types: _manager ? _manager.mapTypeList(_provider) : []

    spacing: ScreenTools.defaultFontPixelHeight / 2

    LabelledComboBox {
        objectName: "mapProviderCombo"
        Layout.fillWidth: true
        label: qsTr("Provider")
        model: root._manager ? root._manager.mapProviderList : []
        currentIndex: model.indexOf(root._provider)
        onActivated: (index) => {
            const provider = model[index]
            if (provider === root._provider) {
                return
            }
            root._flightMap.mapProvider.rawValue = provider
            // The first type of the new provider, so that the pair always names a map.
            const types = root._manager.mapTypeList(provider)
            if (types.length > 0) {
                root._flightMap.mapType.rawValue = types[0]
            }
        }
    }

    LabelledComboBox {
        objectName: "mapTypeCombo"
        Layout.fillWidth: true
        label: qsTr("Type")
        model: root._types
        currentIndex: root._types.indexOf(root._flightMap.mapType.rawValue)
        onActivated: (index) => root._flightMap.mapType.rawValue = root._types[index]
    }

    LabelledComboBox {
        objectName: "elevationProviderCombo"
        Layout.fillWidth: true
        label: qsTr("Elevation Provider")
        model: root._manager ? root._manager.elevationProviderList : []
        currentIndex: model.indexOf(root._flightMap.elevationMapProvider.rawValue)
        onActivated: (index) => root._flightMap.elevationMapProvider.rawValue = model[index]
    }
}
