import QtQuick

import Orbisk
import Orbisk.Controls

// The marker of a mission item: its abbreviation when that starts with a letter, else its
// sequence number; checked while the item (or one of its children) is current.
Item {
    id: root

    property var missionItem: null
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

    width: Math.max(_size, _metrics.advanceWidth + _size / 2)
    height: _size
    // A round marker looks the same at any heading: it stays unturned, so that the scene graph
    // draws all markers in one batch. A wider one (a long abbreviation) turns with the vehicle.
    rotation: width > height && missionItem && !isNaN(missionItem.missionVehicleYaw) ? missionItem.missionVehicleYaw : 0

    OBKPalette { id: _palette }

    // A white rim around a disc of the marker's colour with the label inside, upright however
    // the marker turns, drawn as one picture: every marker of the map so draws as one quad of one
    // batch, where a rim, a disc and a text each took their own.
    OBKMarker {
        objectName: "missionItemIndicatorMarker"
        anchors.fill: parent
        color: root.color
        rimColor: "white"
        rimWidth: 1
        text: root.label
        textColor: "white"
        textRotation: -root.rotation
        font: _metrics.font
    }

    TextMetrics {
        id: _metrics
        font.family: ScreenTools.normalFontFamily
        font.pointSize: ScreenTools.defaultFontPointSize
        text: root.label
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
}
