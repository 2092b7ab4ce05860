import QtQuick
import QtQuick.Shapes

import Orbisk

// A vehicle seen from above, nose up: one outline per vehicle class, the nose marked in its own
// colour so the heading reads at a glance. Rotate the item by the heading.
Item {
    id: root

    property var vehicle: null
    property bool highlighted: false
    property real size: 48

    readonly property color noseColor: "#ff5a00"
    readonly property color bodyColor: "#f2f2f2"
    readonly property color outlineColor: "#1e1e1e"
    readonly property color highlightColor: "#00b4ff"

    // "multiRotor", "fixedWing", "vtol", "rover", "boat", "sub" or "generic".
    readonly property string vehicleClass: {
        if (!vehicle) {
            return "generic"
        }
        if (vehicle.vtol) {
            return "vtol"
        }
        if (vehicle.fixedWing) {
            return "fixedWing"
        }
        if (vehicle.multiRotor) {
            return "multiRotor"
        }
        if (vehicle.sub) {
            return "sub"
        }
        if (vehicle.rover) {
            // Rovers and boats share a class; only the type name tells them apart.
            return vehicle.vehicleTypeString === qsTranslate("MAV_TYPE", "Surface vessel, boat, ship") ? "boat" : "rover"
        }
        return "generic"
    }

    // Paths in a 48 x 48 box, nose towards y = 0: filled body, stroked lines, filled nose.
    readonly property var _outlines: ({
        multiRotor: {
            body: _circle(24, 24, 7),
            lines: "M 10 10 L 38 38 M 38 10 L 10 38 " + _circle(10, 10, 7) + _circle(38, 10, 7)
                   + _circle(10, 38, 7) + _circle(38, 38, 7),
            nose: "M 24 0 L 29.5 10 L 18.5 10 Z"
        },
        fixedWing: {
            body: "M 24 3 L 27 9 L 27 20 L 46 27 L 46 31 L 27 28 L 27 38 L 33 42 L 33 45 L 15 45 L 15 42 L 21 38 "
                  + "L 21 28 L 2 31 L 2 27 L 21 20 L 21 9 Z",
            lines: "",
            nose: "M 24 0 L 27.5 9 L 20.5 9 Z"
        },
        vtol: {
            body: "M 24 3 L 27 9 L 27 20 L 46 26 L 46 30 L 27 27 L 27 38 L 33 42 L 33 45 L 15 45 L 15 42 L 21 38 "
                  + "L 21 27 L 2 30 L 2 26 L 21 20 L 21 9 Z",
            lines: "M 10 12 L 10 38 M 38 12 L 38 38 " + _circle(10, 12, 5) + _circle(38, 12, 5) + _circle(10, 38, 5)
                   + _circle(38, 38, 5),
            nose: "M 24 0 L 27.5 9 L 20.5 9 Z"
        },
        rover: {
            body: "M 16 9 L 32 9 L 34 11 L 34 41 L 32 43 L 16 43 L 14 41 L 14 11 Z "
                  + "M 8 12 L 13 12 L 13 21 L 8 21 Z M 35 12 L 40 12 L 40 21 L 35 21 Z "
                  + "M 8 31 L 13 31 L 13 40 L 8 40 Z M 35 31 L 40 31 L 40 40 L 35 40 Z",
            lines: "",
            nose: "M 24 0 L 30 8 L 18 8 Z"
        },
        boat: {
            body: "M 24 2 L 34 17 L 34 44 L 14 44 L 14 17 Z",
            lines: "M 18 30 L 30 30",
            nose: "M 24 2 L 30 11 L 18 11 Z"
        },
        sub: {
            body: "M 24 4 C 30 4 31 12 31 18 L 31 38 C 31 42 28 45 24 45 C 20 45 17 42 17 38 L 17 18 C 17 12 18 4 24 4 Z "
                  + "M 22 24 L 26 24 L 26 32 L 22 32 Z",
            lines: "M 12 40 L 36 40",
            nose: "M 24 0 L 28.5 9 L 19.5 9 Z"
        },
        generic: {
            body: "M 24 3 L 42 44 L 24 35 L 6 44 Z",
            lines: "",
            nose: "M 24 0 L 29.5 13 L 18.5 13 Z"
        }
    })
    readonly property var _outline: _outlines[vehicleClass]

    function _circle(cx, cy, r) {
        return "M " + (cx - r) + " " + cy + " a " + r + " " + r + " 0 1 0 " + (2 * r) + " 0 a " + r + " " + r
               + " 0 1 0 " + (-2 * r) + " 0 "
    }

    width: size
    height: size

    Rectangle {
        objectName: "vehicleHighlight"
        anchors.centerIn: parent
        width: root.size
        height: root.size
        radius: width / 2
        color: Qt.rgba(root.highlightColor.r, root.highlightColor.g, root.highlightColor.b, 0.25)
        border.color: root.highlightColor
        border.width: 2
        visible: root.highlighted
    }

    Shape {
        width: 48
        height: 48
        scale: root.size / 48
        transformOrigin: Item.TopLeft
        // Smooth edges; the layer is drawn again only when the outline changes, not when it turns.
        layer.enabled: true
        layer.samples: 4

        ShapePath {
            strokeWidth: 1.5
            strokeColor: root.outlineColor
            fillColor: root.bodyColor
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: root._outline.body }
        }
        ShapePath {
            strokeWidth: 3
            strokeColor: root.outlineColor
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathSvg { path: root._outline.lines }
        }
        ShapePath {
            strokeWidth: 1
            strokeColor: root.outlineColor
            fillColor: root.noseColor
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: root._outline.nose }
        }
    }
}
