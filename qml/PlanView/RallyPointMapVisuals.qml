import QtQuick
import QtPositioning

import Orbisk
import Orbisk.Controls
import Orbisk.Map

// Rally points on the plan map: "R" markers; the current one moves while rally points are edited.
Item {
    id: root

    property var map: null
    property var rallyPointController: null
    property bool interactive: false

    Repeater {
        model: root.rallyPointController ? root.rallyPointController.points : null
        delegate: Item {
            id: _point
            required property var object

            MapQuickItem {
                id: _marker
                objectName: "rallyPointMarker"
                parent: root.map
                coordinate: _point.object.coordinate
                anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
                opacity: root.opacity
                readonly property bool _current: root.rallyPointController.currentRallyPoint === _point.object
                sourceItem: Rectangle {
                    width: ScreenTools.defaultFontPixelHeight * 1.5
                    height: width
                    radius: width / 2
                    color: _marker._current ? "green" : "#404040"
                    border.color: "white"
                    OBKLabel { anchors.centerIn: parent; text: "R"; color: "white" }
                    MouseArea {
                        cursorShape: undefined
                        anchors.fill: parent
                        enabled: root.interactive
                        preventStealing: true
                        property point _pressed
                        onPressed: (mouse) => {
                            _pressed = Qt.point(mouse.x, mouse.y)
                            root.rallyPointController.currentRallyPoint = _point.object
                        }
                        onPositionChanged: (mouse) => {
                            const p = mapToItem(root.map, mouse.x - _pressed.x + _marker.anchorPoint.x,
                                                mouse.y - _pressed.y + _marker.anchorPoint.y)
                            const c = root.map.toCoordinate(p, false)
                            c.altitude = _point.object.coordinate.altitude
                            _point.object.coordinate = c
                        }
                    }
                }
            }
        }
    }
}
