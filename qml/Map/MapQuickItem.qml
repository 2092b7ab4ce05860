import QtQuick
import "MapShapeSupport.js" as Support

// An item anchored on a coordinate: `anchorPoint` of `sourceItem` sits on `coordinate`. With a
// `zoomLevel`, the item is drawn at its size for that level and scales with the map.
Item {
    id: root

    property var coordinate
    property point anchorPoint: Qt.point(0, 0)
    property Item sourceItem: null
    property real zoomLevel: 0

    readonly property var _map: Support.mapOf(root)
    readonly property point _at: {
        if (!_map || !coordinate || !coordinate.isValid) {
            return Qt.point(NaN, NaN)
        }
        _map.viewRevision
        return _map.fromCoordinate(coordinate, false)
    }
    readonly property real _scale: _map && zoomLevel > 0 ? Math.pow(2, _map.zoomLevel - zoomLevel) : 1

    visible: !isNaN(_at.x)
    width: sourceItem ? sourceItem.width : 0
    height: sourceItem ? sourceItem.height : 0
    // Scaled about the top left corner, placed so that the anchor point stays on the coordinate.
    // An item at its own size keeps a plain translation, which lets the scene graph draw many
    // markers in one batch.
    x: _at.x - anchorPoint.x * _scale
    y: _at.y - anchorPoint.y * _scale
    transformOrigin: Item.TopLeft
    scale: _scale

    onSourceItemChanged: if (sourceItem) sourceItem.parent = root
}
