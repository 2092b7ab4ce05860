import QtQuick
import QtPositioning

import Orbisk
import Orbisk.Controls
import Orbisk.Map

// The takeoff item on the plan map: the takeoff marker, the launch point labelled "Home" while the
// two are apart, and, until the launch point is set, a click anywhere on the map that sets it.
Item {
    id: root

    property var map: null
    property var missionItem: null
    property var vehicle: null
    property bool interactive: true

    signal clicked(int sequenceNumber)

    // True while the pointer drags the launch or the takeoff point about.
    readonly property bool dragging: (_launchArea.pressed && _launchArea._moved)
                                     || (_takeoffArea.pressed && _takeoffArea._moved)

    readonly property bool _current: !!missionItem && missionItem.isCurrentItem && !missionItem.flyView
    readonly property var _takeoffCoordinate: !missionItem ? QtPositioning.coordinate()
                                              : (missionItem.specifiesCoordinate ? missionItem.coordinate
                                                                                 : missionItem.launchCoordinate)
    readonly property bool _apart: !!missionItem && !missionItem.launchTakeoffAtSameLocation

    function _round8(value) { return Math.round(value * 1e8) / 1e8 }

    // The map gives a place without height: the launch keeps its own, as the home marker's drag
    // does, until the terrain there is known. Without it every height relative to home is unknown
    // and the height profile draws no line.
    function _moveLaunch(c) {
        c.altitude = root.missionItem.launchCoordinate.altitude
        root.missionItem.launchCoordinate = c
    }

    function _dragTo(handle, mouseArea, mouse, pressed, setter) {
        const anchor = mouseArea.mapToItem(root.map, mouse.x - pressed.x + handle.anchorPoint.x,
                                           mouse.y - pressed.y + handle.anchorPoint.y)
        setter(root.map.toCoordinate(anchor, false))
    }

    // While the launch point is unknown the next map click sets it.
    MouseArea {
        objectName: "takeoffWizardClick"
        cursorShape: undefined
        parent: root.map
        anchors.fill: parent
        visible: !!root.missionItem && !root.missionItem.launchCoordinate.isValid && root.interactive
        onClicked: (mouse) => {
            const c = root.map.toCoordinate(Qt.point(mouse.x, mouse.y), false)
            root.missionItem.launchCoordinate = QtPositioning.coordinate(root._round8(c.latitude), root._round8(c.longitude))
            const fixedWing = root.vehicle && root.vehicle.fixedWing
            if (root.missionItem.launchTakeoffAtSameLocation || !fixedWing) {
                root.missionItem.wizardMode = false
            }
        }
    }

    MapQuickItem {
        id: _launch
        objectName: "takeoffLaunchMarker"
        parent: root.map
        visible: root._apart && root.interactive && !!root.missionItem && root.missionItem.launchCoordinate.isValid
        coordinate: root.missionItem ? root.missionItem.launchCoordinate : QtPositioning.coordinate()
        anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
        opacity: root.opacity
        sourceItem: Rectangle {
            width: _homeLabel.contentWidth + ScreenTools.defaultFontPixelWidth * 2
            height: ScreenTools.defaultFontPixelHeight * 1.5
            radius: height / 2
            color: "green"
            border.color: "white"
            OBKLabel {
                id: _homeLabel
                objectName: "takeoffHomeLabel"
                anchors.centerIn: parent
                color: "white"
                text: qsTr("Home")
            }
            MouseArea {
                id: _launchArea
                cursorShape: undefined
                anchors.fill: parent
                enabled: root._current
                preventStealing: true
                property point _pressed
                property bool _moved: false
                onPressed: (mouse) => { _pressed = Qt.point(mouse.x, mouse.y); _moved = false }
                onPositionChanged: (mouse) => {
                    _moved = true
                    root._dragTo(_launch, this, mouse, _pressed, (c) => root._moveLaunch(c))
                }
            }
        }
    }

    MapQuickItem {
        id: _takeoff
        objectName: "takeoffIndicator"
        parent: root.map
        visible: root._takeoffCoordinate && root._takeoffCoordinate.isValid
        coordinate: root._takeoffCoordinate
        anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
        opacity: root.opacity
        z: 2
        sourceItem: MissionItemIndicator {
            missionItem: root.missionItem
            MouseArea {
                id: _takeoffArea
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
                    root._dragTo(_takeoff, this, mouse, _pressed, (c) => {
                        if (root.missionItem.specifiesCoordinate) {
                            c.altitude = root.missionItem.coordinate.altitude
                            root.missionItem.coordinate = c
                        } else {
                            root._moveLaunch(c)
                        }
                    })
                }
                onClicked: if (!_moved) root.clicked(root.missionItem.sequenceNumber)
            }
        }
    }
}
