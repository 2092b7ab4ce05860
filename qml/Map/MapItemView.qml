import QtQuick
import QtQml.Models

// One map item per model entry, added to the map it is declared in.
Item {
    id: root

    property alias model: _instantiator.model
    property alias delegate: _instantiator.delegate

    readonly property var _map: parent && parent.addMapItem !== undefined ? parent : null

    Instantiator {
        id: _instantiator
        onObjectAdded: (index, object) => { if (root._map) root._map.addMapItem(object) }
        onObjectRemoved: (index, object) => { if (root._map) root._map.removeMapItem(object) }
    }
}
