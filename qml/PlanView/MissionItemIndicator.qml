import QtQuick

import Orbisk
import Orbisk.Controls

// The marker of a mission item: its abbreviation when that starts with a letter, else its
// sequence number; checked while the item (or one of its children) is current.
Rectangle {
    id: root

    property var missionItem: null
    // False where the map draws the label itself, above all markers (SimpleItemMapVisual.qml).
    property bool showLabel: true
    property bool checked: !!missionItem && (missionItem.isCurrentItem || missionItem.hasCurrentChildItem)
    readonly property string label: {
        if (!missionItem) {
            return ""
        }
        const abbreviation = missionItem.abbreviation
        const first = abbreviation.length > 0 ? abbreviation.charAt(0) : ""
        return first > "A" && first < "z" ? abbreviation : String(missionItem.sequenceNumber)
    }
    readonly property real _size: ScreenTools.defaultFontPixelHeight * 1.5

    signal clicked

    width: Math.max(_size, _text.contentWidth + _size / 2)
    height: _size
    radius: _size / 2
    color: checked ? "green" : _palette.mapButton
    border.color: "white"
    border.width: 1
    // A round marker looks the same at any heading: it stays unturned, so that the scene graph
    // draws all markers in one batch. A wider one (a long abbreviation) turns with the vehicle.
    rotation: width > height && missionItem && !isNaN(missionItem.missionVehicleYaw) ? missionItem.missionVehicleYaw : 0

    OBKPalette { id: _palette }

    // Which way the gimbal looks, when the item says.
    Rectangle {
        visible: !!root.missionItem && !isNaN(root.missionItem.missionGimbalYaw)
        width: 2
        height: root._size * 0.8
        color: "white"
        antialiasing: true
        x: root.width / 2 - 1
        y: -height + root._size * 0.1
        transformOrigin: Item.Bottom
        rotation: visible ? root.missionItem.missionGimbalYaw - root.rotation : 0
    }

    OBKLabel {
        id: _text
        objectName: "missionItemIndicatorLabel"
        anchors.centerIn: parent
        visible: root.showLabel
        text: root.label
        color: "white"
        rotation: -root.rotation
    }
}
