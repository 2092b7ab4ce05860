import QtQuick
import QtQuick3D

// A four-arm multirotor built from Quick 3D's primitive meshes (each primitive is 100 units
// across): the white arm points forward (+x), the others are red; two propeller pairs turn in
// opposite directions while the vehicle is armed, faster in flight.
Node {
    id: root

    // 0: disarmed, 1: armed on the ground, 2: flying.
    property int flightMode: 0

    readonly property real _armLength: 220
    readonly property int _turnMs: flightMode >= 2 ? 300 : 1000

    PrincipledMaterial {
        id: _frameWhite
        baseColor: "white"
        metalness: 0.2
        roughness: 0.1
        specularAmount: 1.0
        opacity: 1.0
    }
    PrincipledMaterial {
        id: _frameRed
        baseColor: "red"
        metalness: 0.2
        roughness: 0.1
        specularAmount: 1.0
        opacity: 1.0
    }
    PrincipledMaterial {
        id: _black
        baseColor: "black"
        indexOfRefraction: 2.0
        metalness: 0.9
        roughness: 0.1
        specularAmount: 1.0
        opacity: 1.0
    }
    PrincipledMaterial {
        id: _gray
        baseColor: "gray"
        roughness: 0.1
        specularAmount: 1.0
        opacity: 1.0
    }

    Model {
        objectName: "quadcopterTopPlate"
        source: "#Cube"
        z: 12
        scale: Qt.vector3d(1.3, 1.3, 0.06)
        materials: [_black]
    }
    Model {
        source: "#Cube"
        z: -12
        scale: Qt.vector3d(1.1, 1.1, 0.06)
        materials: [_gray]
    }

    Repeater3D {
        model: 4

        Node {
            id: _arm
            required property int index
            // Arms at 45°, 135°, 225° and 315° from the nose; the first and last lead.
            readonly property real _angle: 45 + 90 * index
            readonly property bool _clockwise: index % 2 === 0

            eulerRotation: Qt.vector3d(0, 0, _angle)

            Model {
                source: "#Cube"
                x: root._armLength / 2
                scale: Qt.vector3d(root._armLength / 100, 0.18, 0.12)
                materials: [_arm.index === 0 ? _frameWhite : _frameRed]
            }
            Model {
                source: "#Cylinder"
                x: root._armLength
                z: 10
                eulerRotation: Qt.vector3d(90, 0, 0)
                scale: Qt.vector3d(0.35, 0.35, 0.35)
                materials: [_black]
            }
            Node {
                x: root._armLength
                z: 30

                Model {
                    id: _propeller
                    property real spin: 0
                    source: "#Cube"
                    eulerRotation: Qt.vector3d(0, 0, spin)
                    scale: Qt.vector3d(2.0, 0.2, 0.03)
                    materials: [_black]

                    NumberAnimation on spin {
                        from: 0
                        to: _arm._clockwise ? -360 : 360
                        duration: root._turnMs
                        loops: Animation.Infinite
                        running: root.flightMode > 0
                    }
                }
            }
        }
    }
}
