import QtQuick

import Orbisk
import Orbisk.Controls

// The marker of a mission item: its abbreviation when that starts with a letter, else its
// sequence number; checked while the item (or one of its children) is current.
Item {
    id: root

    property var missionItem: null
    // False where the map draws the label itself, above all markers (SimpleItemMapVisual.qml).
    property bool showLabel: true
    property bool checked: !!missionItem && (missionItem.isCurrentItem || missionItem.hasCurrentChildItem)
    readonly property color color: checked ? "green" : _palette.mapButton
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
    // A round marker looks the same at any heading: it stays unturned, so that the scene graph
    // draws all markers in one batch. A wider one (a long abbreviation) turns with the vehicle.
    rotation: width > height && missionItem && !isNaN(missionItem.missionVehicleYaw) ? missionItem.missionVehicleYaw : 0

    OBKPalette { id: _palette }

    // A white rim around a disc of the marker's colour, each cut from one small picture of a disc
    // (stretched between its halves when the marker is wider than high): every marker of the map
    // so draws from the same texture in one batch, where a rounded rectangle costs a draw call
    // and ~150 vertices of its own.
    component Disc: BorderImage {
        property color tint
        source: "image://coloredsvg/res/MarkerDisc.svg?color=" + tint.toString().substring(1)
                + "&height=" + Math.round(height)
        border { left: height / 2; right: height / 2 }
    }
    Disc {
        anchors.fill: parent
        tint: "white"
    }
    Disc {
        anchors.fill: parent
        anchors.margins: 1
        tint: root.color
    }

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
