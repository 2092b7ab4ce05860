import QtQuick
import QtQuick.Shapes
import OBK
import "MapShapeSupport.js" as Support

// A filled area inside coordinates.
Shape {
    id: root

    property var path: []
    property color color: "transparent"
    property alias border: _border

    readonly property var _map: Support.mapOf(root)
    readonly property var _points: {
        if (_map) {
            _map.viewRevision
        }
        const points = Support.screenPoints(_map, path)
        if (points.length > 0) {
            points.push(points[0])
        }
        return points
    }

    function addCoordinate(coordinate) { path = path.concat([coordinate]) }
    function coordinateAt(index) { return path[index] }
    function pathLength() { return path.length }
    function setPath(newPath) { path = newPath }

    anchors.fill: parent

    OBKMapLineProperties {
        id: _border
        width: 0
        color: "transparent"
    }

    ShapePath {
        strokeWidth: root.border.width > 0 ? root.border.width : -1
        strokeColor: root.border.color
        fillColor: root.color
        joinStyle: ShapePath.RoundJoin
        PathPolyline { path: root._points }
    }
}
