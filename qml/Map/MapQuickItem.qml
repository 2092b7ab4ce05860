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
    x: _at.x - anchorPoint.x
    y: _at.y - anchorPoint.y
    transformOrigin: Item.TopLeft
    transform: Scale { origin.x: root.anchorPoint.x; origin.y: root.anchorPoint.y; xScale: root._scale; yScale: root._scale }

    onSourceItemChanged: if (sourceItem) sourceItem.parent = root
}
