import QtQuick
import QtQuick.Shapes

import Orbisk

// An artificial horizon: sky and ground turn with the roll and slide with the pitch behind a
// fixed aircraft symbol; a pointer at the top shows the roll against its scale.
Item {
    id: root

    property real size: 100
    property real roll: 0
    property real pitch: 0
    // The colour around the dial, which hides the corners of the horizon.
    property color backgroundColor: "black"

    readonly property real _pixelsPerDegree: size / 2 / 35
    readonly property real _clampedPitch: Math.max(-90, Math.min(90, pitch))

    width: size
    height: size

    Item {
        anchors.fill: parent
        clip: true

        Item {
            objectName: "attitudeHorizon"
            width: root.size * 4
            height: root.size * 4
            anchors.centerIn: parent
            transform: [
                Translate { y: root._clampedPitch * root._pixelsPerDegree },
                Rotation { origin.x: root.size * 2; origin.y: root.size * 2; angle: -root.roll }
            ]

            Rectangle { width: parent.width; height: parent.height / 2; color: "#3d8fd6" }
            Rectangle { y: parent.height / 2; width: parent.width; height: parent.height / 2; color: "#8a5a2e" }
            Rectangle { y: parent.height / 2 - 1; width: parent.width; height: 2; color: "white" }

            // Pitch ladder every 10 degrees.
            Repeater {
                model: [-30, -20, -10, 10, 20, 30]
                Rectangle {
                    required property int modelData
                    x: root.size * 2 - width / 2
                    y: root.size * 2 - modelData * root._pixelsPerDegree
                    width: root.size * (Math.abs(modelData) % 20 === 0 ? 0.3 : 0.18)
                    height: 1
                    color: "white"
                }
            }
        }
    }

    // The dial's round window: the square's corners covered.
    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            fillColor: root.backgroundColor
            fillRule: ShapePath.OddEvenFill
            strokeColor: "transparent"
            PathSvg {
                path: "M 0 0 L " + root.size + " 0 L " + root.size + " " + root.size + " L 0 " + root.size + " Z "
                      + "M 0 " + (root.size / 2) + " a " + (root.size / 2) + " " + (root.size / 2) + " 0 1 0 " + root.size
                      + " 0 a " + (root.size / 2) + " " + (root.size / 2) + " 0 1 0 " + (-root.size) + " 0 Z"
            }
        }
        ShapePath {
            fillColor: "transparent"
            strokeColor: "#d0d0d0"
            strokeWidth: 2
            PathSvg {
                path: "M 1 " + (root.size / 2) + " a " + (root.size / 2 - 1) + " " + (root.size / 2 - 1) + " 0 1 0 "
                      + (root.size - 2) + " 0 a " + (root.size / 2 - 1) + " " + (root.size / 2 - 1) + " 0 1 0 "
                      + (-(root.size - 2)) + " 0 Z"
            }
        }
    }

    // Roll scale ticks at 0, 10, 20, 30, 45 and 60 degrees each side.
    Repeater {
        model: [-60, -45, -30, -20, -10, 0, 10, 20, 30, 45, 60]
        Rectangle {
            required property int modelData
            x: root.size / 2 - 1
            y: 2
            width: 2
            height: modelData % 30 === 0 ? root.size * 0.08 : root.size * 0.05
            color: "white"
            transform: Rotation { origin.x: 1; origin.y: root.size / 2 - 2; angle: modelData }
        }
    }

    // Roll pointer, turning with the horizon.
    Shape {
        anchors.fill: parent
        rotation: -root.roll
        ShapePath {
            fillColor: "#ffcc00"
            strokeColor: "black"
            strokeWidth: 1
            startX: root.size / 2
            startY: root.size * 0.1
            PathLine { x: root.size / 2 - root.size * 0.04; y: root.size * 0.17 }
            PathLine { x: root.size / 2 + root.size * 0.04; y: root.size * 0.17 }
            PathLine { x: root.size / 2; y: root.size * 0.1 }
        }
    }

    // Fixed aircraft symbol.
    Shape {
        anchors.fill: parent
        ShapePath {
            fillColor: "transparent"
            strokeColor: "#ffcc00"
            strokeWidth: Math.max(2, root.size * 0.03)
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            startX: root.size * 0.22
            startY: root.size / 2
            PathLine { x: root.size * 0.4; y: root.size / 2 }
            PathLine { x: root.size * 0.45; y: root.size * 0.56 }
            PathLine { x: root.size / 2; y: root.size / 2 }
            PathLine { x: root.size * 0.55; y: root.size * 0.56 }
            PathLine { x: root.size * 0.6; y: root.size / 2 }
            PathLine { x: root.size * 0.78; y: root.size / 2 }
        }
    }
}
