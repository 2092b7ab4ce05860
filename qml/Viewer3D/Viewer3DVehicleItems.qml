import QtQuick
import QtQuick3D
import QtPositioning

import OBK
import Orbisk
import Orbisk.Controls

// One vehicle in the 3D view: its model where it flies, and its mission drawn as cones at the
// waypoints and cylinders along the path, with a label over each cone.
Node {
    id: root

    property var vehicle: null
    property var viewer3DManager: null
    property var camera: null
    property var planMasterController: null

    readonly property alias waypointInstancing: _waypoints
    readonly property alias pathInstancing: _path
    readonly property alias waypointModel: _waypointModel
    // The drawn mission items: {x, y, z (metres), itemName, index (sequence number)}.
    property var labels: []
    readonly property real altitudeBias: Orbisk.settingsManager.viewer3DSettings.altitudeBias.rawValue
    property bool rtlActive: false

    readonly property var _missionController: planMasterController ? planMasterController.missionController : null
    readonly property var _gpsRef: viewer3DManager ? viewer3DManager.gpsRef : QtPositioning.coordinate()

    Viewer3DGeoCoordinateType { id: _geo; gpsRef: root._gpsRef }
    Viewer3DGeoCoordinateType {
        id: _vehicleGeo
        gpsRef: root._gpsRef
        coordinate: root.vehicle ? root.vehicle.coordinate : QtPositioning.coordinate()
    }

    Viewer3DInstancing { id: _waypoints }
    Viewer3DInstancing { id: _path }

    function _finite(value) {
        return isFinite(value) ? value : 0
    }

    // "L" launch or return, "T" takeoff, "W" waypoint, "R" region of interest; "" is not drawn.
    function itemName(item) {
        if (item.homePosition) {
            return "L"
        }
        if (!item.isSimpleItem) {
            return ""
        }
        switch (item.command) {
        case 20: return qsTr("L")
        case 22: return qsTr("T")
        case 16: return item.specifiesCoordinate ? qsTr("W") : ""
        case 195:
        case 201: return item.specifiesCoordinate ? qsTr("R") : ""
        }
        return ""
    }

    function _altitude(item) {
        return item.altitude ? _finite(item.altitude.rawValue) : 0
    }

    // East, north and altitude in metres of a point.
    function _local(coordinate, altitude) {
        const point = QtPositioning.coordinate(coordinate.latitude, coordinate.longitude, altitude)
        _geo.coordinate = point
        return _geo.localCoordinate
    }

    function _scene(local) {
        return Qt.vector3d(10 * local.x, 10 * local.y, 10 * (local.z + root.altitudeBias))
    }

    readonly property var _colours: ({
        "T": Qt.rgba(0, 128 / 255, 0, 1),
        "R": Qt.rgba(1, 0, 0, 1),
        "L": Qt.rgba(1, 165 / 255, 0, 1)
    })

    function _colour(name) {
        return _colours[name] ?? Qt.rgba(0, 0, 0, 1)
    }

    function _items() {
        return _missionController ? _missionController.visualItems : null
    }

    function rebuildWaypoints() {
        const labels = []
        _waypoints.selectedIndex = -1
        _waypoints.clear()
        rtlActive = false
        const items = _items()
        if (!items) {
            root.labels = labels
            return
        }
        let previousAltitude = NaN
        for (let i = 0; i < items.count; i++) {
            const item = items.get(i)
            if (item.homePosition) {
                continue
            }
            const name = itemName(item)
            if (name === "") {
                continue
            }
            let local
            if (item.command === 20) {
                rtlActive = true
                // Return before any waypoint: drawn on the ground at home.
                const home = root.vehicle ? root.vehicle.homePosition : QtPositioning.coordinate()
                local = _local(home, isNaN(previousAltitude) ? 0 : previousAltitude)
            } else {
                local = _local(item.coordinate, _altitude(item))
            }
            labels.push({ x: local.x, y: local.y, z: local.z, itemName: name, index: item.sequenceNumber })
            // The cone stands on its tip's axis turned from y up to z up.
            _waypoints.addEntry(_scene(local), Qt.vector3d(0.1, 0.1, 0.1), Qt.quaternion(0.7071068, 0.7071068, 0, 0),
                                _colour(name))
            if (name === "L" || name === "W") {
                previousAltitude = local.z
            }
        }
        root.labels = labels
    }

    function rebuildPath() {
        _path.clear()
        const items = _items()
        if (!items) {
            return
        }
        let previous = null
        for (let i = 0; i < items.count; i++) {
            const item = items.get(i)
            if (item.homePosition) {
                continue
            }
            const name = itemName(item)
            if (item.isSimpleItem && item.command === 22) {
                previous = { coordinate: item.coordinate, altitude: _altitude(item) }
                continue
            }
            if (!previous || (name !== "L" && name !== "W")) {
                continue
            }
            const p1 = _scene(_local(previous.coordinate, previous.altitude))
            const rtl = item.command === 20
            const coordinate = rtl ? (root.vehicle ? root.vehicle.homePosition : QtPositioning.coordinate())
                                   : item.coordinate
            const altitude = rtl ? previous.altitude : _altitude(item)
            const p2 = _scene(_local(coordinate, altitude))
            _path.addLineSegment(p1, p2, 8, rtl ? _colours["R"] : _colours["L"])
            previous = { coordinate: coordinate, altitude: altitude }
        }
    }

    function rebuild() {
        rebuildWaypoints()
        rebuildPath()
    }

    Connections {
        target: root._missionController
        function onVisualItemsReset() { root.rebuild() }
    }
    Connections {
        target: root.viewer3DManager
        function onGpsRefChanged() { root.rebuild() }
    }
    Connections {
        target: root.vehicle
        enabled: root.rtlActive
        function onHomePositionChanged() { root.rebuild() }
    }
    onAltitudeBiasChanged: rebuild()
    Component.onCompleted: rebuild()
    Component.onDestruction: root.labels = []

    Model {
        id: _waypointModel
        objectName: "viewer3DWaypoints"
        source: "#Cone"
        instancing: _waypoints
        opacity: 0.8
        pickable: true
        materials: [DefaultMaterial { diffuseColor: "white" }]
    }

    Model {
        objectName: "viewer3DPath"
        source: "#Cylinder"
        instancing: _path
        materials: [DefaultMaterial { diffuseColor: "white" }]
    }

    Repeater3D {
        model: root.labels

        Node {
            id: _label
            required property var modelData

            position: Qt.vector3d(10 * modelData.x - 6, 10 * modelData.y, 10 * (modelData.z + root.altitudeBias) + 30)
            rotation: root.camera ? root.camera.sceneRotation : Qt.quaternion(1, 0, 0, 0)

            Text {
                text: _label.modelData.itemName === "W" ? String(_label.modelData.index) : _label.modelData.itemName
                color: "black"
                font.pixelSize: 20
                font.family: ScreenTools.normalFontFamily
            }
        }
    }

    // The vehicle itself: its place relative to the reference, its heading and attitude.
    Node {
        objectName: "viewer3DVehicle"
        visible: !!root.vehicle
        position: Qt.vector3d(10 * _vehicleGeo.localCoordinate.x, 10 * _vehicleGeo.localCoordinate.y,
                              10 * (root._finite(root.vehicle ? root.vehicle.altitudeRelative.rawValue : 0)
                                    + root.altitudeBias))
        property real turn: 90 - root._finite(root.vehicle ? root.vehicle.heading.rawValue : 0)
        eulerRotation: Qt.vector3d(0, 0, turn)

        Behavior on position { Vector3dAnimation { duration: 200 } }
        Behavior on turn { NumberAnimation { duration: 100 } }

        Node {
            property vector3d attitude: Qt.vector3d(root._finite(root.vehicle ? root.vehicle.roll.rawValue : 0),
                                                    -root._finite(root.vehicle ? root.vehicle.pitch.rawValue : 0), 0)
            eulerRotation: attitude
            Behavior on attitude { Vector3dAnimation { duration: 100 } }

            QuadcopterModel {
                scale: Qt.vector3d(0.05, 0.05, 0.05)
                flightMode: root.vehicle ? (root.vehicle.armed ? 1 : 0) + (root.vehicle.flying ? 1 : 0) : 0
            }

            Node {
                position: Qt.vector3d(-10, 0, 30)
                eulerRotation.x: 90
                Text {
                    text: root.vehicle ? String(root.vehicle.id) : ""
                    color: "red"
                    font.pixelSize: 25
                }
            }
        }
    }
}
