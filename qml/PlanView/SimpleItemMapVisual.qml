import QtQuick
import QtPositioning

import Orbisk
import Orbisk.Controls
import Orbisk.Map

// A simple item on the plan map: its indicator, which moves the item while it is current, and
// its loiter circle.
Item {
    id: root

    property var map: null
    property var missionItem: null
    property var vehicle: null
    property bool interactive: true

    signal clicked(int sequenceNumber)

    // True while the pointer drags the item about.
    readonly property bool dragging: _dragArea.pressed && _dragArea._moved
    readonly property bool _editable: !!missionItem && !missionItem.flyView && missionItem.isCurrentItem && interactive

    // Made only for items that show a loiter circle: a circle on the map for every waypoint
    // of a long plan cost more than its marker.
    Loader {
        active: !!root.missionItem && root.missionItem.showLoiterRadius && root.interactive
        sourceComponent: Component {
            MapCircle {
                objectName: "simpleItemLoiterCircle"
                parent: root.map
                center: root.missionItem ? root.missionItem.coordinate : QtPositioning.coordinate()
                radius: root.missionItem ? Math.abs(root.missionItem.loiterRadius) : 0
                border.width: 2
                border.color: root.missionItem && root.missionItem.terrainCollision ? "red" : _palette.mapMissionTrajectory
                opacity: root.opacity

                OBKPalette { id: _palette }
            }
        }
    }

    MapQuickItem {
        id: _marker
        objectName: "simpleItemIndicator"
        parent: root.map
        visible: !!root.missionItem && root.missionItem.specifiesCoordinate && root.missionItem.coordinate.isValid
        coordinate: root.missionItem ? root.missionItem.coordinate : QtPositioning.coordinate()
        anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
        opacity: root.opacity
        z: root.missionItem && root.missionItem.isCurrentItem ? 2 : 1
        sourceItem: MissionItemIndicator {
            id: _indicator
            missionItem: root.missionItem

            MouseArea {
                id: _dragArea
                anchors.fill: parent
                enabled: root.interactive
                preventStealing: true
                // No cursor of its own (the arrow shows as before): a mouse area with a cursor
                // makes every pointer move search the map's thousands of items for it.
                cursorShape: undefined
                property point _pressed
                property bool _moved: false
                onPressed: (mouse) => { _pressed = Qt.point(mouse.x, mouse.y); _moved = false }
                onPositionChanged: (mouse) => {
                    if (!root._editable) {
                        return
                    }
                    _moved = true
                    const anchor = mapToItem(root.map, mouse.x - _pressed.x + _marker.anchorPoint.x,
                                             mouse.y - _pressed.y + _marker.anchorPoint.y)
                    const c = root.map.toCoordinate(anchor, false)
                    const old = root.missionItem.coordinate
                    c.altitude = old.altitude
                    root.missionItem.coordinate = c
                }
                onClicked: if (!_moved) root.clicked(root.missionItem.sequenceNumber)
            }
        }
    }
}
