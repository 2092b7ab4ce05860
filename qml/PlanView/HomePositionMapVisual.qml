import QtQuick
import QtPositioning

import Orbisk
import Orbisk.Controls
import Orbisk.Map

// The planned home position on the plan map; draggable while the settings item is current.
Item {
    id: root

    property var map: null
    property var missionItem: null
    property var vehicle: null
    property bool interactive: true

    // True while the pointer drags home about.
    readonly property bool dragging: _dragArea.pressed && _dragArea._moved

    signal clicked(int sequenceNumber)

    MapQuickItem {
        id: _marker
        objectName: "homePositionIndicator"
        parent: root.map
        visible: !!root.missionItem && root.missionItem.specifiesCoordinate && root.missionItem.coordinate.isValid
        coordinate: root.missionItem ? root.missionItem.coordinate : QtPositioning.coordinate()
        anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height)
        opacity: root.opacity
        sourceItem: Image {
            width: ScreenTools.defaultFontPixelHeight * 2
            height: width
            sourceSize: Qt.size(width * 2, height * 2)
            source: "/res/home.svg"

            MouseArea {
                id: _dragArea
                cursorShape: undefined
                anchors.fill: parent
                enabled: root.interactive
                preventStealing: true
                property point _pressed
                property bool _moved: false
                onPressed: (mouse) => { _pressed = Qt.point(mouse.x, mouse.y); _moved = false }
                onPositionChanged: (mouse) => {
                    if (!root.missionItem.isCurrentItem) {
                        return
                    }
                    _moved = true
                    const anchor = mapToItem(root.map, mouse.x - _pressed.x + _marker.anchorPoint.x,
                                             mouse.y - _pressed.y + _marker.anchorPoint.y)
                    const c = root.map.toCoordinate(anchor, false)
                    c.altitude = root.missionItem.coordinate.altitude
                    root.missionItem.coordinate = c
                }
                onClicked: if (!_moved) root.clicked(root.missionItem.sequenceNumber)
            }
        }
    }
}
