import QtQuick

import OBK

// Turns pointer gestures over the 3D view into moves of its orbit camera: left drag pans,
// middle or shift-left drag orbits, right drag zooms around the pressed point, the wheel zooms
// and a pinch zooms, twists and tilts.
Item {
    id: root

    property Viewer3DCameraController controller

    DragHandler {
        objectName: "viewer3DPanHandler"
        acceptedButtons: Qt.LeftButton
        acceptedModifiers: Qt.NoModifier
        target: null
        dragThreshold: 0
        onActiveChanged: if (active && root.controller) root.controller.beginPan(centroid.pressPosition)
        onCentroidChanged: if (active && root.controller) root.controller.panTo(centroid.position)
    }

    DragHandler {
        acceptedButtons: Qt.MiddleButton
        target: null
        dragThreshold: 0
        onActiveChanged: if (active && root.controller) root.controller.beginOrbit(centroid.pressPosition)
        onCentroidChanged: if (active && root.controller) root.controller.orbitTo(centroid.position)
    }

    DragHandler {
        acceptedButtons: Qt.LeftButton
        acceptedModifiers: Qt.ShiftModifier
        target: null
        dragThreshold: 0
        onActiveChanged: if (active && root.controller) root.controller.beginOrbit(centroid.pressPosition)
        onCentroidChanged: if (active && root.controller) root.controller.orbitTo(centroid.position)
    }

    DragHandler {
        acceptedButtons: Qt.RightButton
        target: null
        dragThreshold: 0
        property real _lastY: 0
        onActiveChanged: if (active) _lastY = centroid.pressPosition.y
        onCentroidChanged: {
            if (!active || !root.controller) {
                return
            }
            const upward = _lastY - centroid.position.y
            _lastY = centroid.position.y
            root.controller.zoom(3 * upward, centroid.pressPosition)
        }
    }

    WheelHandler {
        target: null
        onWheel: (event) => {
            if (root.controller) {
                root.controller.zoom(event.angleDelta.y, event.position)
            }
        }
    }

    PinchHandler {
        target: null
        property real _lastScale: 1
        property real _lastAngle: 0
        property real _lastY: 0
        onActiveChanged: {
            _lastScale = activeScale
            _lastAngle = rotation
            _lastY = centroid.position.y
        }
        onActiveScaleChanged: {
            if (active && root.controller && activeScale > 0) {
                root.controller.zoomBy(_lastScale / activeScale, centroid.position)
            }
            _lastScale = activeScale
        }
        onRotationChanged: {
            if (active && root.controller) {
                root.controller.rotateBy(rotation - _lastAngle, centroid.position)
            }
            _lastAngle = rotation
        }
        onCentroidChanged: {
            if (active && root.controller && root.height > 0) {
                root.controller.tiltBy((_lastY - centroid.position.y) / root.height * 180, centroid.position)
            }
            _lastY = centroid.position.y
        }
    }
}
