import QtQuick
import QtQuick.Layouts
import QtPositioning

import Orbisk
import Orbisk.Controls
import Orbisk.Map

// The outline of a pattern on the plan map (a polygon, or the corridor's polyline) and, while the
// pattern is edited, its tools: while it is empty "Basic" lays a starting shape in the middle of
// the map and "Trace" takes the next clicks as vertices; once drawn, vertices drag and a "+" in
// the middle of each side adds a vertex there.
Item {
    id: root

    property var map: null
    property var shape: null
    property bool polygon: true
    property bool editable: false
    property bool shapeVisible: true
    property color lineColor: "black"
    property real lineWidth: 1
    property color fillColor: "transparent"
    property color altColor: fillColor
    property string namePrefix: "pattern"

    readonly property bool _tracing: !!shape && shape.traceMode
    // While a vertex is dragged the shape announces its path as the drag path.
    readonly property var _path: !shape ? [] : (shape.vertexDrag ? shape.dragPath : shape.path)
    readonly property int _sides: polygon ? _path.length : Math.max(0, _path.length - 1)

    OBKPalette { id: _palette }

    function _coordinateAt(x, y) {
        return root.map.toCoordinate(Qt.point(x, y), false)
    }

    function _basicShape() {
        const w = root.map.width
        const h = root.map.height
        const half = Math.min(w, h) / 4
        root.shape.beginReset()
        root.shape.clear()
        if (root.polygon) {
            root.shape.appendVertex(_coordinateAt(w / 2 - half, h / 2 - half))
            root.shape.appendVertex(_coordinateAt(w / 2 + half, h / 2 - half))
            root.shape.appendVertex(_coordinateAt(w / 2 + half, h / 2 + half))
            root.shape.appendVertex(_coordinateAt(w / 2 - half, h / 2 + half))
        } else {
            root.shape.appendVertex(_coordinateAt(w / 2 - half, h / 2))
            root.shape.appendVertex(_coordinateAt(w / 2 + half, h / 2))
        }
        root.shape.endReset()
    }

    MapPolygon {
        objectName: root.namePrefix + "Polygon"
        parent: root.map
        visible: root.polygon && root.shapeVisible && root._path.length > 2
        path: root._path
        color: root.shape && root.shape.showAltColor ? root.altColor : root.fillColor
        border.color: root.lineColor
        border.width: root.lineWidth
        opacity: root.opacity
    }
    MapPolyline {
        objectName: root.namePrefix + "Polyline"
        parent: root.map
        visible: (!root.polygon || root._tracing) && root.shapeVisible && root._path.length > 1
        path: root._path
        line.color: root.lineColor
        line.width: root.lineWidth
        opacity: root.opacity
    }

    // Vertices: one handle per vertex object, which stays while its vertex moves.
    Repeater {
        model: root.editable && !root._tracing && root.shape ? root.shape.pathModel : null
        delegate: Item {
            id: _vertexDelegate
            required property var object
            required property int index
            MapQuickItem {
                id: _vertex
                objectName: root.namePrefix + "Vertex"
                parent: root.map
                z: 20
                coordinate: _vertexDelegate.object.coordinate
                anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
                sourceItem: Rectangle {
                    width: ScreenTools.defaultFontPixelHeight
                    height: width
                    radius: width / 2
                    color: "white"
                    border.color: "black"
                    MouseArea {
                        cursorShape: undefined
                        anchors.fill: parent
                        preventStealing: true
                        property point _pressed
                        onPressed: (mouse) => { _pressed = Qt.point(mouse.x, mouse.y); root.shape.vertexDrag = true }
                        onReleased: root.shape.vertexDrag = false
                        onCanceled: root.shape.vertexDrag = false
                        onPositionChanged: (mouse) => {
                            const p = mapToItem(root.map, mouse.x - _pressed.x + _vertex.anchorPoint.x,
                                                mouse.y - _pressed.y + _vertex.anchorPoint.y)
                            root.shape.adjustVertex(_vertexDelegate.index, root.map.toCoordinate(p, false))
                        }
                    }
                }
            }
        }
    }

    // A "+" in the middle of each side splits it.
    Repeater {
        model: root.editable && !root._tracing ? root._sides : 0
        delegate: Item {
            id: _splitDelegate
            required property int index
            readonly property var _from: root._path[index]
            readonly property var _to: root._path[(index + 1) % root._path.length]
            MapQuickItem {
                parent: root.map
                z: 19
                visible: !!_splitDelegate._from && !!_splitDelegate._to
                coordinate: visible ? _splitDelegate._from.atDistanceAndAzimuth(
                                          _splitDelegate._from.distanceTo(_splitDelegate._to) / 2,
                                          _splitDelegate._from.azimuthTo(_splitDelegate._to))
                                    : QtPositioning.coordinate()
                anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
                sourceItem: Rectangle {
                    width: ScreenTools.defaultFontPixelHeight
                    height: width
                    radius: width / 2
                    color: "white"
                    opacity: 0.7
                    border.color: "black"
                    OBKLabel { anchors.centerIn: parent; text: "+"; color: "black" }
                    MouseArea {
                        cursorShape: undefined
                        anchors.fill: parent
                        onClicked: root.polygon ? root.shape.splitPolygonSegment(_splitDelegate.index)
                                                : root.shape.splitSegment(_splitDelegate.index)
                    }
                }
            }
        }
    }

    // Tracing: each click on the map is the next vertex.
    MouseArea {
        objectName: root.namePrefix + "TraceArea"
        cursorShape: undefined
        parent: root.map
        anchors.fill: parent
        z: 18
        visible: root.editable && root._tracing
        onClicked: (mouse) => root.shape.appendVertex(root._coordinateAt(mouse.x, mouse.y))
    }

    Rectangle {
        objectName: root.namePrefix + "Tools"
        parent: root.map
        z: 21
        visible: root.editable && (root._tracing || (!!root.shape && root.shape.count === 0))
        // Above the middle of the map, clear of the tool bars and of the starting shape's centre.
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? parent.height * 0.28 - height / 2 : 0
        width: _tools.implicitWidth + ScreenTools.defaultFontPixelWidth * 2
        height: _tools.implicitHeight + ScreenTools.defaultFontPixelHeight
        radius: ScreenTools.defaultFontPixelHeight / 2
        color: _palette.window
        opacity: 0.9

        RowLayout {
            id: _tools
            anchors.centerIn: parent
            OBKLabel {
                text: root._tracing ? (root.polygon ? qsTr("Click to add polygon vertices.")
                                                    : qsTr("Click to add polyline vertices."))
                                    : (root.polygon ? qsTr("Polygon Tools") : qsTr("Polyline Tools"))
            }
            OBKButton {
                objectName: root.namePrefix + "Basic"
                text: qsTr("Basic")
                visible: !root._tracing
                onClicked: root._basicShape()
            }
            OBKButton {
                objectName: root.namePrefix + "Trace"
                text: qsTr("Trace")
                visible: !root._tracing
                onClicked: root.shape.traceMode = true
            }
            OBKButton {
                objectName: root.namePrefix + "TraceDone"
                text: qsTr("Done")
                visible: root._tracing
                onClicked: root.shape.traceMode = false
            }
        }
    }
}
