import QtQuick
import QtPositioning

import Orbisk
import Orbisk.Controls
import Orbisk.Map

// A transect pattern on the plan map: its area, the flight line over the transects (all of it
// while the item is selected, else only the legs in and out when there are turnarounds), the
// entry and exit numbers and arrows on the first and last transects.
Item {
    id: root

    property var map: null
    property var missionItem: null
    property var vehicle: null
    property bool interactive: true
    property bool polygonEditable: true
    property bool polygonVisible: true

    signal clicked(int sequenceNumber)

    readonly property bool _current: !!missionItem && missionItem.isCurrentItem && !missionItem.flyView
    readonly property var _points: missionItem ? missionItem.visualTransectPoints : []
    readonly property bool _turnarounds: !!missionItem && missionItem.turnAroundDistance.rawValue > 0
    readonly property var _shownPoints: {
        if (_current || !_turnarounds || _points.length < 4) {
            return _points
        }
        return []
    }
    readonly property var _arrowSegments: {
        const n = _points.length
        if (n < 2) {
            return []
        }
        const indexes = n < 5 ? [...Array(n - 1).keys()] : [0, 1, n - 3, n - 2]
        return indexes.map(i => ({ from: _points[i], to: _points[i + 1] }))
    }

    OBKPalette { id: _palette }

    TransectStyleShapeVisuals {
        map: root.map
        shape: root.missionItem ? root.missionItem.surveyAreaPolygon : null
        polygon: true
        namePrefix: "transectArea"
        editable: root.polygonEditable && root._current && root.interactive
        shapeVisible: root.polygonVisible
        lineColor: "black"
        lineWidth: 1
        fillColor: Qt.rgba(_palette.surveyPolygonInterior.r, _palette.surveyPolygonInterior.g,
                           _palette.surveyPolygonInterior.b, 0.5)
        altColor: _palette.surveyPolygonTerrainCollision
        opacity: root.opacity
    }

    MapPolyline {
        objectName: "transectFlightLine"
        parent: root.map
        visible: root._shownPoints.length > 1
        path: root._shownPoints
        line.color: "white"
        line.width: 2
        opacity: root.opacity
    }
    // Not selected, with turnarounds: only the leg in and the leg out.
    MapPolyline {
        parent: root.map
        visible: root._shownPoints.length === 0 && root._points.length >= 4
        path: root._points.length >= 4 ? [root._points[0], root._points[1]] : []
        line.color: "white"
        line.width: 2
        opacity: root.opacity
    }
    MapPolyline {
        parent: root.map
        visible: root._shownPoints.length === 0 && root._points.length >= 4
        path: root._points.length >= 4 ? [root._points[root._points.length - 2], root._points[root._points.length - 1]] : []
        line.color: "white"
        line.width: 2
        opacity: root.opacity
    }

    Repeater {
        model: root._arrowSegments
        delegate: Item {
            id: _arrow
            required property var modelData
            MapQuickItem {
                parent: root.map
                opacity: root.opacity
                coordinate: _arrow.modelData.from.atDistanceAndAzimuth(_arrow.modelData.from.distanceTo(_arrow.modelData.to) / 2,
                                                                        _arrow.modelData.from.azimuthTo(_arrow.modelData.to))
                anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
                sourceItem: Canvas {
                    width: ScreenTools.defaultFontPixelHeight
                    height: width
                    rotation: _arrow.modelData.from.azimuthTo(_arrow.modelData.to)
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        ctx.fillStyle = "white"
                        ctx.beginPath()
                        ctx.moveTo(width / 2, 0)
                        ctx.lineTo(width, height)
                        ctx.lineTo(width / 2, height * 0.7)
                        ctx.lineTo(0, height)
                        ctx.closePath()
                        ctx.fill()
                    }
                }
            }
        }
    }

    // Entry and exit numbers; a click on either selects the item.
    Repeater {
        model: root.missionItem && root._points.length > 0
               ? [{ coordinate: root.missionItem.entryCoordinate, sequence: root.missionItem.sequenceNumber, name: "transectEntryIndicator" },
                  { coordinate: root.missionItem.exitCoordinate, sequence: root.missionItem.lastSequenceNumber, name: "transectExitIndicator" }]
               : []
        delegate: Item {
            id: _index
            required property var modelData
            MapQuickItem {
                objectName: _index.modelData.name
                parent: root.map
                z: 3
                opacity: root.opacity
                coordinate: _index.modelData.coordinate
                anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
                sourceItem: Rectangle {
                    readonly property real _size: ScreenTools.defaultFontPixelHeight * 1.5
                    width: Math.max(_size, _label.contentWidth + _size / 2)
                    height: _size
                    radius: _size / 2
                    color: root._current ? "green" : _palette.mapButton
                    border.color: "white"
                    OBKLabel { id: _label; anchors.centerIn: parent; color: "white"; text: _index.modelData.sequence }
                    MouseArea {
                        cursorShape: undefined
                        anchors.fill: parent
                        enabled: root.interactive
                        onClicked: root.clicked(root.missionItem.sequenceNumber)
                    }
                }
            }
        }
    }
}
