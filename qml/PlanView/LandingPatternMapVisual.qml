import QtQuick
import QtPositioning

import Orbisk
import Orbisk.Controls
import Orbisk.Map

// What the fixed-wing and VTOL landing patterns show on the plan map: until the landing point is
// set, a click on the map sets it; then the approach ("Loiter" or "Approach") and "Land"
// indicators, the flight path and the loiter circle. Dragging the approach turns it about the
// landing point at the same distance; dragging "Land" moves the whole pattern, or with
// `landMovesOnlyLandingPoint` only the landing point. The fixed-wing pattern also shows its
// landing area and glide slope.
Item {
    id: root

    property var map: null
    property var missionItem: null
    property var vehicle: null
    property bool interactive: true
    property bool landMovesOnlyLandingPoint: false
    property bool showGlideSlope: false

    signal clicked(int sequenceNumber)

    // True while the pointer drags the approach or the landing point about.
    readonly property bool dragging: (_approachArea.pressed && _approachArea._moved)
                                     || (_landArea.pressed && _landArea._moved)

    readonly property bool _current: !!missionItem && missionItem.isCurrentItem && !missionItem.flyView
    readonly property bool _set: !!missionItem && missionItem.landingCoordSet
    readonly property bool _loiter: !!missionItem && missionItem.useLoiterToAlt.rawValue
    readonly property var _landing: missionItem ? missionItem.landingCoordinate : QtPositioning.coordinate()
    readonly property var _approach: missionItem ? missionItem.finalApproachCoordinate : QtPositioning.coordinate()
    readonly property var _slopeStart: missionItem ? missionItem.slopeStartCoordinate : QtPositioning.coordinate()
    readonly property real _towardsSlope: _set ? _landing.azimuthTo(_slopeStart) : 0
    readonly property real _slopeLength: _set ? _landing.distanceTo(_slopeStart) : 0

    function _round8(value) { return Math.round(value * 1e8) / 1e8 }

    // A rectangle `width` wide from `near` to `far` metres from the landing point towards the slope start.
    function _strip(near, far, width) {
        const a = _towardsSlope
        const n = _landing.atDistanceAndAzimuth(near, a)
        const f = _landing.atDistanceAndAzimuth(far, a)
        return [n.atDistanceAndAzimuth(width / 2, a - 90), f.atDistanceAndAzimuth(width / 2, a - 90),
                f.atDistanceAndAzimuth(width / 2, a + 90), n.atDistanceAndAzimuth(width / 2, a + 90)]
    }

    function _dragTo(handle, mouseArea, mouse, pressed) {
        const p = mouseArea.mapToItem(root.map, mouse.x - pressed.x + handle.anchorPoint.x,
                                      mouse.y - pressed.y + handle.anchorPoint.y)
        return root.map.toCoordinate(p, false)
    }

    // Where a label's anchor lies in it: its centre, except that the "Landing Area" label (the
    // first, `avoidLand`) moves out along the strip until the "Land" marker no longer covers it.
    // Zoomed out, the strip is shorter than the marker is wide.
    function _labelAnchor(label, at, avoidLand) {
        const centre = Qt.point(label.width / 2, label.height / 2)
        if (!avoidLand || !root.map || !root._set) {
            return centre
        }
        root.map.viewRevision
        const land = root.map.fromCoordinate(root._landing, false)
        const mid = root.map.fromCoordinate(root._landing.atDistanceAndAzimuth(at, root._towardsSlope), false)
        const dx = mid.x - land.x
        const dy = mid.y - land.y
        const length = Math.sqrt(dx * dx + dy * dy)
        if (!(length > 0)) {
            return centre
        }
        const ux = dx / length
        const uy = dy / length
        const marker = _landHandle.sourceItem
        const gap = ScreenTools.defaultFontPixelWidth
        const clearX = Math.abs(ux) > 1e-6 ? ((label.width + marker.width) / 2 + gap) / Math.abs(ux) : Infinity
        const clearY = Math.abs(uy) > 1e-6 ? ((label.height + marker.height) / 2 + gap) / Math.abs(uy) : Infinity
        const push = Math.min(clearX, clearY) - length
        return push > 0 ? Qt.point(centre.x - ux * push, centre.y - uy * push) : centre
    }

    OBKPalette { id: _palette }

    MouseArea {
        objectName: "landingPlaceClick"
        cursorShape: undefined
        parent: root.map
        anchors.fill: parent
        z: 18
        visible: root._current && !root._set && root.interactive
        onClicked: (mouse) => {
            const c = root.map.toCoordinate(Qt.point(mouse.x, mouse.y), false)
            root.missionItem.landingCoordinate = QtPositioning.coordinate(root._round8(c.latitude), root._round8(c.longitude),
                                                                          root._round8(isNaN(c.altitude) ? 0 : c.altitude))
            root.missionItem.setLandingHeadingToTakeoffHeading()
        }
    }

    MapPolygon {
        objectName: "landingArea"
        parent: root.map
        visible: root.showGlideSlope && root._set
        path: visible ? root._strip(0, 100, 15) : []
        color: Qt.rgba(0, 1, 0, 0.3)
        border.color: "green"
        border.width: 1
        opacity: root.opacity
    }
    MapPolygon {
        objectName: "landingGlideSlope"
        parent: root.map
        visible: root.showGlideSlope && root._set && root._slopeLength > 100
        path: visible ? root._strip(100, root._slopeLength, 15) : []
        color: root.missionItem && root.missionItem.terrainCollision ? Qt.rgba(1, 0, 0, 0.4) : Qt.rgba(1, 0.65, 0, 0.4)
        border.color: root.missionItem && root.missionItem.terrainCollision ? "red" : "orange"
        border.width: 1
        opacity: root.opacity
    }
    Repeater {
        model: root.showGlideSlope && root._set
               ? [{ at: 50, text: qsTr("Landing Area") }, { at: (root._slopeLength + 100) / 2, text: qsTr("Glide Slope") }]
               : []
        delegate: Item {
            id: _areaLabel
            required property var modelData
            required property int index
            MapQuickItem {
                objectName: _areaLabel.index === 0 ? "landingAreaLabel" : "landingGlideSlopeLabel"
                parent: root.map
                // Above the markers: a new plan's takeoff marker lies under "Land" and is wider.
                z: _landHandle.z + 1
                opacity: root.opacity
                coordinate: root._landing.atDistanceAndAzimuth(_areaLabel.modelData.at, root._towardsSlope)
                anchorPoint: root._labelAnchor(sourceItem, _areaLabel.modelData.at, _areaLabel.index === 0)
                sourceItem: OBKMapLabel { map: root.map; text: _areaLabel.modelData.text }
            }
        }
    }
    // Altitude marks along the glide slope.
    Repeater {
        model: root.showGlideSlope && root._set && root._slopeLength > 0 ? [0.25, 0.5, 0.75] : []
        delegate: Item {
            id: _mark
            required property real modelData
            readonly property real _alt: root.missionItem.landingAltitude.rawValue
                                         + (root.missionItem.finalApproachAltitude.rawValue - root.missionItem.landingAltitude.rawValue) * modelData
            MapQuickItem {
                parent: root.map
                opacity: root.opacity
                coordinate: root._landing.atDistanceAndAzimuth(root._slopeLength * _mark.modelData, root._towardsSlope)
                            .atDistanceAndAzimuth(15, root._towardsSlope + 90)
                anchorPoint: Qt.point(0, sourceItem.height / 2)
                sourceItem: OBKMapLabel {
                    objectName: "landingAltitudeMark"
                    map: root.map
                    text: _mark._alt.toFixed(0) + " m"
                    font.pointSize: ScreenTools.smallFontPointSize
                }
            }
        }
    }

    MapCircle {
        objectName: "landingLoiterCircle"
        parent: root.map
        visible: root._set && root._loiter
        center: root._approach
        radius: root.missionItem ? root.missionItem.loiterRadius.rawValue : 0
        border.color: "green"
        border.width: 2
        opacity: root.opacity
    }
    MapPolyline {
        objectName: "landingFlightPath"
        parent: root.map
        visible: root._set
        path: root._set ? [root._loiter ? root._slopeStart : root._approach, root._landing] : []
        line.color: "#be781c"
        line.width: 2
        opacity: root.opacity
    }

    MapQuickItem {
        id: _approachHandle
        objectName: "landingApproachIndicator"
        parent: root.map
        visible: root._set
        z: 3
        opacity: root.opacity
        coordinate: root._approach
        anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
        sourceItem: Rectangle {
            width: _approachLabel.contentWidth + ScreenTools.defaultFontPixelWidth * 2
            height: ScreenTools.defaultFontPixelHeight * 1.5
            radius: height / 2
            color: root._current ? "green" : _palette.mapButton
            border.color: "white"
            OBKLabel { id: _approachLabel; anchors.centerIn: parent; color: "white"; text: root._loiter ? qsTr("Loiter") : qsTr("Approach") }
            MouseArea {
                id: _approachArea
                cursorShape: undefined
                anchors.fill: parent
                enabled: root.interactive
                preventStealing: true
                property point _pressed
                property bool _moved: false
                onPressed: (mouse) => { _pressed = Qt.point(mouse.x, mouse.y); _moved = false }
                onPositionChanged: (mouse) => {
                    if (!root._current) {
                        return
                    }
                    _moved = true
                    const c = root._dragTo(_approachHandle, this, mouse, _pressed)
                    const distance = root._landing.distanceTo(root._approach)
                    root.missionItem.finalApproachCoordinate = root._landing.atDistanceAndAzimuth(distance, root._landing.azimuthTo(c))
                }
                onClicked: if (!_moved) root.clicked(root.missionItem.sequenceNumber)
            }
        }
    }
    MapQuickItem {
        id: _landHandle
        objectName: "landingLandIndicator"
        parent: root.map
        visible: root._set
        z: 3
        opacity: root.opacity
        coordinate: root._landing
        anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
        sourceItem: Rectangle {
            width: _landLabel.contentWidth + ScreenTools.defaultFontPixelWidth * 2
            height: ScreenTools.defaultFontPixelHeight * 1.5
            radius: height / 2
            color: root._current ? "green" : _palette.mapButton
            border.color: "white"
            OBKLabel { id: _landLabel; anchors.centerIn: parent; color: "white"; text: qsTr("Land") }
            MouseArea {
                id: _landArea
                cursorShape: undefined
                anchors.fill: parent
                enabled: root.interactive
                preventStealing: true
                property point _pressed
                property bool _moved: false
                onPressed: (mouse) => { _pressed = Qt.point(mouse.x, mouse.y); _moved = false }
                onPositionChanged: (mouse) => {
                    if (!root._current) {
                        return
                    }
                    _moved = true
                    const c = root._dragTo(_landHandle, this, mouse, _pressed)
                    c.altitude = root._landing.altitude
                    if (root.landMovesOnlyLandingPoint) {
                        root.missionItem.landingCoordinate = c
                    } else {
                        root.missionItem.coordinate = c
                    }
                }
                onClicked: if (!_moved) root.clicked(root.missionItem.sequenceNumber)
            }
        }
    }
}
