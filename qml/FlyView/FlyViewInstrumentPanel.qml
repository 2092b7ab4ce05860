import QtQuick

import Orbisk

// The compass and attitude widget the Fly View settings choose, hidden when the fly-view options
// leave out the instrument panel. Sized by the widget.
Item {
    id: root

    objectName: "instrumentPanel"
    width: _loader.item ? _loader.item.width : 0
    height: _loader.item ? _loader.item.height : 0
    visible: Orbisk.corePlugin ? Orbisk.corePlugin.options.flyView.showInstrumentPanel : true

    Loader {
        id: _loader
        objectName: "instrumentPanelLoader"
        active: root.visible
        source: Orbisk.settingsManager.flyViewSettings.instrumentQmlFile2.rawValue
    }
}
