import QtQuick
import OBK

// The map of every map page. Items declared inside it, or added with addMapItem, are placed by
// their coordinates.
OBKTiledMapItem {
    id: map
    // Accepted for the pages that name one; the map has a single source of tiles.
    property var plugin: null
    readonly property bool mapReady: width > 0 && height > 0
}
