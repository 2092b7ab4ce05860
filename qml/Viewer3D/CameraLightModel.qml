import QtQuick
import QtQuick3D

// The orbit camera rig and the two lights. The camera sits `cameraZoom` from the orbit centre,
// turned by the heading about z and tilted by the tilt away from straight down, and looks back at
// the centre: the same placement the camera controller assumes for its ground rays.
Node {
    id: root

    property real cameraHeading: 0
    property real cameraTilt: 0
    property real cameraZoom: 1500
    property vector3d orbitCenter: Qt.vector3d(0, 0, 0)
    property real lightsBrightness: 0.5
    property real viewDistance: 50000
    readonly property alias camera: _camera

    Node {
        objectName: "viewer3DOrbitCenter"
        position: root.orbitCenter
        eulerRotation: Qt.vector3d(0, 0, root.cameraHeading)

        Node {
            eulerRotation: Qt.vector3d(90 + root.cameraTilt, 0, 0)

            PerspectiveCamera {
                id: _camera
                objectName: "viewer3DCamera"
                y: root.cameraZoom
                eulerRotation: Qt.vector3d(-90, 0, 0)
                clipNear: 25
                clipFar: root.viewDistance
                frustumCullingEnabled: true
            }
        }
    }

    // Shadows: Qt Quick 3D here has one shadow map per light, without cascades or soft filtering.
    DirectionalLight {
        objectName: "viewer3DKeyLight"
        brightness: 0.6
        castsShadow: true
        shadowMapQuality: Light.ShadowMapQualityHigh
        shadowFilter: 2.0
        shadowBias: 5
        shadowFactor: 50
        shadowMapFar: root.viewDistance
    }

    DirectionalLight {
        objectName: "viewer3DFillLight"
        brightness: root.lightsBrightness
        eulerRotation: Qt.vector3d(225, 45, 0)
    }
}
