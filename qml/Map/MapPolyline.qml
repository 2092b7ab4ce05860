import QtQuick
import QtQuick.Shapes
import OBK
import "MapShapeSupport.js" as Support

// A line through coordinates.
Shape {
    id: root

    property var path: []
    property alias line: _line
    // Round ends and corners cost about seventy vertices each; a straight line that others
    // cover at its ends can do with flat ends and mitred corners (four vertices a piece).
    property int capStyle: ShapePath.RoundCap
    property int joinStyle: ShapePath.RoundJoin

    readonly property var _map: Support.mapOf(root)
    readonly property var _points: {
        if (_map) {
            _map.viewRevision
        }
        return Support.screenPoints(_map, path)
    }

    function addCoordinate(coordinate) { path = path.concat([coordinate]) }
    function removeCoordinate(coordinate) { path = path.filter(c => !(c.latitude === coordinate.latitude && c.longitude === coordinate.longitude)) }
    function coordinateAt(index) { return path[index] }
    function pathLength() { return path.length }
    function setPath(newPath) { path = newPath }
    function replaceCoordinate(index, coordinate) { const p = path.slice(); p[index] = coordinate; path = p }

    anchors.fill: parent

    OBKMapLineProperties {
        id: _line
    }

    ShapePath {
        strokeWidth: root.line.width
        strokeColor: root.line.color
        fillColor: "transparent"
        capStyle: root.capStyle
        joinStyle: root.joinStyle
        PathPolyline { path: root._points }
    }
}
