import QtQuick
import QtQuick.Shapes
import OBK
import "MapShapeSupport.js" as Support

// A geodesic circle of `radius` metres around `center`.
Shape {
    id: root

    property var center
    property real radius: 0
    property color color: "transparent"
    property alias border: _border

    readonly property var _map: Support.mapOf(root)
    readonly property var _ring: Support.circleRing(center, radius)
    readonly property var _points: {
        if (_map) {
            _map.viewRevision
        }
        return Support.screenPoints(_map, _ring)
    }

    anchors.fill: parent

    OBKMapLineProperties {
        id: _border
    }

    ShapePath {
        strokeWidth: root.border.width > 0 ? root.border.width : -1
        strokeColor: root.border.color
        fillColor: root.color
        PathPolyline { path: root._points }
    }
}
