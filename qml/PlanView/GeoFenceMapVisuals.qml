import QtQuick
import QtPositioning

import Orbisk
import Orbisk.Controls
import Orbisk.Map

// The fence on the plan map: polygons and circles with draggable vertices and centres while the
// fence is edited, the breach return point and the parameter circle around home.
Item {
    id: root

    property var map: null
    property var geoFenceController: null
    property var planMasterController: null
    property bool interactive: false

    readonly property var _home: planMasterController ? planMasterController.missionController.plannedHomePosition
                                                      : QtPositioning.coordinate()

    Repeater {
        model: root.geoFenceController ? root.geoFenceController.polygons : null
        delegate: Item {
            id: _polygonVisual
            required property var object
            required property int index

            readonly property bool _dragging: object.vertexDrag || object.centerDrag

            MapPolygon {
                objectName: "fencePolygon"
                parent: root.map
                path: _polygonVisual._dragging ? _polygonVisual.object.dragPath : _polygonVisual.object.path
                color: _polygonVisual.object.inclusion ? Qt.rgba(0, 1, 0, 0.15) : Qt.rgba(1, 0, 0, 0.15)
                border.color: _polygonVisual.object.inclusion ? "green" : "red"
                border.width: 2
                opacity: root.opacity
            }
            // One handle per vertex object: a handle made anew on each move would lose the drag.
            Repeater {
                model: root.interactive ? _polygonVisual.object.pathModel : null
                delegate: Item {
                    id: _vertexDelegate
                    required property var object
                    required property int index
                    MapQuickItem {
                        id: _vertex
                        objectName: "fenceVertex"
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
                                onPressed: (mouse) => {
                                    _pressed = Qt.point(mouse.x, mouse.y)
                                    _polygonVisual.object.vertexDrag = true
                                }
                                onReleased: _polygonVisual.object.vertexDrag = false
                                onCanceled: _polygonVisual.object.vertexDrag = false
                                onPositionChanged: (mouse) => {
                                    const p = mapToItem(root.map, mouse.x - _pressed.x + _vertex.anchorPoint.x,
                                                        mouse.y - _pressed.y + _vertex.anchorPoint.y)
                                    _polygonVisual.object.adjustVertex(_vertexDelegate.index, root.map.toCoordinate(p, false))
                                }
                            }
                        }
                    }
                }
            }
            // The centre moves the whole polygon.
            MapQuickItem {
                id: _polygonCentre
                objectName: "fencePolygonCentre"
                parent: root.map
                z: 20
                visible: root.interactive && _polygonVisual.object.count > 2
                coordinate: _polygonVisual.object.centerDrag ? _polygonVisual.object.dragCenter : _polygonVisual.object.center
                anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
                sourceItem: Rectangle {
                    width: ScreenTools.defaultFontPixelHeight
                    height: width
                    radius: width / 2
                    color: "white"
                    border.color: "black"
                    OBKLabel { anchors.centerIn: parent; text: "+"; color: "black" }
                    MouseArea {
                        cursorShape: undefined
                        anchors.fill: parent
                        preventStealing: true
                        property point _pressed
                        onPressed: (mouse) => {
                            _pressed = Qt.point(mouse.x, mouse.y)
                            _polygonVisual.object.centerDrag = true
                        }
                        onReleased: _polygonVisual.object.centerDrag = false
                        onCanceled: _polygonVisual.object.centerDrag = false
                        onPositionChanged: (mouse) => {
                            const p = mapToItem(root.map, mouse.x - _pressed.x + _polygonCentre.anchorPoint.x,
                                                mouse.y - _pressed.y + _polygonCentre.anchorPoint.y)
                            _polygonVisual.object.center = root.map.toCoordinate(p, false)
                        }
                    }
                }
            }
        }
    }

    Repeater {
        model: root.geoFenceController ? root.geoFenceController.circles : null
        delegate: Item {
            id: _circleVisual
            required property var object
            readonly property var _circle: object.circle !== undefined ? object.circle : object

            MapCircle {
                objectName: "fenceCircle"
                parent: root.map
                center: _circleVisual._circle.center
                radius: _circleVisual._circle.radius.rawValue
                color: _circleVisual.object.inclusion ? Qt.rgba(0, 1, 0, 0.15) : Qt.rgba(1, 0, 0, 0.15)
                border.color: _circleVisual.object.inclusion ? "green" : "red"
                border.width: 2
                opacity: root.opacity
            }
            MapQuickItem {
                id: _centre
                objectName: "fenceCircleCentre"
                parent: root.map
                z: 20
                visible: root.interactive
                coordinate: _circleVisual._circle.center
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
                        onPressed: (mouse) => _pressed = Qt.point(mouse.x, mouse.y)
                        onPositionChanged: (mouse) => {
                            const p = mapToItem(root.map, mouse.x - _pressed.x + _centre.anchorPoint.x,
                                                mouse.y - _pressed.y + _centre.anchorPoint.y)
                            _circleVisual._circle.center = root.map.toCoordinate(p, false)
                        }
                    }
                }
            }
        }
    }

    // The circular fence the vehicle's parameters set, around home.
    MapCircle {
        objectName: "fenceParameterCircle"
        parent: root.map
        visible: !!root.geoFenceController && root.geoFenceController.paramCircularFence > 0 && root._home.isValid
        center: root._home
        radius: root.geoFenceController ? root.geoFenceController.paramCircularFence : 0
        border.color: "orange"
        border.width: 2
        opacity: root.opacity
    }

    MapQuickItem {
        id: _breach
        objectName: "fenceBreachReturn"
        parent: root.map
        z: 20
        visible: !!root.geoFenceController && root.geoFenceController.breachReturnPoint.isValid
        coordinate: root.geoFenceController ? root.geoFenceController.breachReturnPoint : QtPositioning.coordinate()
        anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
        opacity: root.opacity
        sourceItem: Rectangle {
            width: ScreenTools.defaultFontPixelHeight * 1.5
            height: width
            radius: width / 2
            color: "orange"
            border.color: "white"
            OBKLabel { anchors.centerIn: parent; text: "B"; color: "white" }
            MouseArea {
                cursorShape: undefined
                anchors.fill: parent
                enabled: root.interactive
                preventStealing: true
                property point _pressed
                onPressed: (mouse) => _pressed = Qt.point(mouse.x, mouse.y)
                onPositionChanged: (mouse) => {
                    const p = mapToItem(root.map, mouse.x - _pressed.x + _breach.anchorPoint.x,
                                        mouse.y - _pressed.y + _breach.anchorPoint.y)
                    root.geoFenceController.breachReturnPoint = root.map.toCoordinate(p, false)
                }
            }
        }
    }
}
