import QtQuick
import QtQuick.Shapes

import Orbisk

// A compass rose, heading up: the card turns under a fixed vehicle mark; with `northUp` north stays
// up and the mark turns. Extra bearings (home, next waypoint, course over ground) sit on the rim
// where they are known.
Item {
    id: root

    property real size: 100
    property real heading: NaN
    property bool northUp: false
    // The rim's extra bearings, each shown while known (not NaN).
    property bool showIndicators: false
    property real homeBearing: NaN
    property real nextWaypointBearing: NaN
    property real courseOverGround: NaN
    property color backgroundColor: "#1b1b1b"
    // Space in the middle left free (the integrated widget puts its horizon there).
    property real innerSize: 0

    readonly property real _heading: isNaN(heading) ? 0 : heading
    readonly property real _cardRotation: northUp ? 0 : -_heading
    // The vehicle mark's tip: inside the ring, or on its band around the space left free.
    // The letters: inside the ticks, or within the ring's band around the space left free.
    readonly property real _band: innerSize > 0 ? (size - innerSize) / 2 : size / 2
    readonly property real _letterSize: Math.max(7, innerSize > 0 ? _band * 0.55 : size * 0.12)
    readonly property real _letterTop: innerSize > 0 ? (_band - _letterSize * 1.2) / 2 : size * 0.09
    readonly property real _markRadius: innerSize > 0 ? (size - innerSize) / 4 + innerSize / 2 : size * 0.3

    width: size
    height: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.backgroundColor
        border.color: "#d0d0d0"
        border.width: 2
    }

    Item {
        id: _card
        objectName: "compassCard"
        anchors.fill: parent
        rotation: root._cardRotation

        Repeater {
            model: 36
            Rectangle {
                required property int index
                x: root.size / 2 - width / 2
                y: 3
                width: index % 3 === 0 ? 2 : 1
                height: index % 3 === 0 ? root.size * 0.07 : root.size * 0.04
                color: "white"
                transform: Rotation { origin.x: width / 2; origin.y: root.size / 2 - 3; angle: index * 10 }
            }
        }
        Repeater {
            model: [["N", 0], ["E", 90], ["S", 180], ["W", 270]]
            Item {
                required property var modelData
                anchors.fill: parent
                rotation: modelData[1]
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: root._letterTop
                    text: modelData[0]
                    color: modelData[0] === "N" ? "#f32836" : "white"
                    font.bold: true
                    font.pixelSize: root._letterSize
                }
            }
        }
    }

    Repeater {
        model: [
            { key: "homeBearing", label: "H", color: "#008f2d" },
            { key: "nextWaypointBearing", label: "W", color: "#be781c" },
            { key: "courseOverGround", label: "C", color: "#6a3fc4" }
        ]
        Item {
            required property var modelData
            readonly property real bearing: root[modelData.key]
            objectName: "compassIndicator_" + modelData.label
            anchors.fill: parent
            visible: root.showIndicators && !isNaN(bearing)
            rotation: (isNaN(bearing) ? 0 : bearing) + root._cardRotation
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 1
                width: root.size * 0.12
                height: width
                radius: width / 2
                color: modelData.color
                border.color: "black"
                Text {
                    anchors.centerIn: parent
                    text: modelData.label
                    color: "white"
                    font.bold: true
                    font.pixelSize: Math.max(7, parent.height * 0.7)
                }
            }
        }
    }

    // The vehicle: fixed pointing up when the card turns, turning with the heading when north is up.
    Shape {
        objectName: "compassVehicleMark"
        anchors.fill: parent
        rotation: root.northUp ? root._heading : 0
        visible: !isNaN(root.heading)
        ShapePath {
            fillColor: "#ff5a00"
            strokeColor: "black"
            strokeWidth: 1
            startX: root.size / 2
            startY: root.size / 2 - root._markRadius
            PathLine { x: root.size / 2 + root.size * 0.06; y: root.size / 2 - root._markRadius + root.size * 0.12 }
            PathLine { x: root.size / 2 - root.size * 0.06; y: root.size / 2 - root._markRadius + root.size * 0.12 }
            PathLine { x: root.size / 2; y: root.size / 2 - root._markRadius }
        }
    }
}
