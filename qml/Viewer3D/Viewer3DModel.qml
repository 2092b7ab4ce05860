import QtQuick
import QtQuick3D
import QtPositioning

import OBK
import Orbisk

// The 3D view: z up, x east and y north of the manager's GPS reference, ten scene units per metre.
// The buildings of the loaded OpenStreetMap file stand on the ground draped with map tiles; the
// vehicles and their missions are drawn over it, with the orbit camera's gestures.
View3D {
    id: root
    objectName: "viewer3DView"

    readonly property alias cameraController: _controller
    readonly property real viewDistance: 50000
    readonly property var _manager: OBKViewer3DManager
    readonly property var _mapProvider: _manager.mapProvider
    readonly property bool mapLoaded: _mapProvider ? _mapProvider.mapLoaded : false
    // The buildings, the ground and its texture once they are made (null before).
    readonly property var city: _cityLoader.item
    readonly property var _activeVehicle: Orbisk.multiVehicleManager.activeVehicle ?? null

    camera: _rig.camera

    OBKPalette { id: _palette }

    // No fog: this Qt Quick 3D has none.
    environment: SceneEnvironment {
        backgroundMode: SceneEnvironment.Color
        clearColor: _palette.window
        antialiasingMode: SceneEnvironment.MSAA
        antialiasingQuality: SceneEnvironment.High
    }

    Viewer3DCameraController {
        id: _controller
        fieldOfView: _rig.camera.fieldOfView
        viewportSize: Qt.size(root.width, root.height)
    }

    CameraLightModel {
        id: _rig
        cameraHeading: _controller.heading
        cameraTilt: _controller.tilt
        cameraZoom: _controller.distance
        orbitCenter: _controller.orbitCenter
        viewDistance: root.viewDistance
    }

    // A loaded map shows the whole of it; without one the vehicle is seen from the side, slightly above.
    function resetCamera() {
        if (mapLoaded) {
            _controller.reset()
        } else {
            _controller.lookAt(Qt.vector3d(0, 0, 0), 0, 75, 400)
        }
    }
    onMapLoadedChanged: resetCamera()
    Connections {
        target: root._manager
        function onGpsRefChanged() { root.resetCamera() }
    }

    // The buildings and the map-textured ground, made once the view is complete.
    Loader3D {
        id: _cityLoader
        objectName: "viewer3DCityLoader"
        active: root._sceneReady
        sourceComponent: _cityComponent
    }

    Component {
        id: _cityComponent

        Node {
            readonly property alias buildings: _buildingsModel
            readonly property alias terrain: _terrainModel
            readonly property alias terrainTexture: _terrainTexture

            Model {
                id: _buildingsModel
                objectName: "viewer3DBuildings"
                scale: Qt.vector3d(10, 10, 10)
                geometry: CityMapGeometry {
                    modelName: "city_map"
                    mapProvider: root._mapProvider
                }
                materials: PrincipledMaterial {
                    baseColor: "gray"
                    indexOfRefraction: 4.0
                    metalness: 0.1
                    opacity: 1.0
                    roughness: 0.5
                    specularAmount: 1.0
                }
            }

            Model {
                id: _terrainModel
                objectName: "viewer3DTerrain"
                scale: Qt.vector3d(10, 10, 10)
                geometry: Viewer3DTerrainGeometry {
                    id: _terrainGeometry
                    refCoordinate: root._manager.gpsRef
                }
                materials: CustomMaterial {
                    shadingMode: CustomMaterial.Unshaded
                    vertexShader: "earthMaterial.vert"
                    fragmentShader: "earthMaterial.frag"
                    property TextureInput earthTexture: TextureInput {
                        texture: Texture { textureData: _terrainTexture }
                    }
                }
            }

            Viewer3DTerrainTexture {
                id: _terrainTexture
                objectName: "viewer3DTerrainTexture"
                mapProvider: root._mapProvider
                fallbackCenter: root._activeVehicle ? root._activeVehicle.homePosition : QtPositioning.coordinate()

                // The grid takes the tile layout of the texture, so each cell's corners meet the map's.
                onTextureGeometryDoneChanged: {
                    if (!textureGeometryDone) {
                        return
                    }
                    _terrainGeometry.sectorCount = tileCount.width
                    _terrainGeometry.stackCount = tileCount.height
                    _terrainGeometry.roiMin = roiMinCoordinate
                    _terrainGeometry.roiMax = roiMaxCoordinate
                    _terrainGeometry.updateEarthData()
                }
            }
        }
    }

    Node {
        id: _vehicles
        objectName: "viewer3DVehicles"

        Repeater3D {
            id: _vehicleRepeater
            model: root._sceneReady ? Orbisk.multiVehicleManager.vehicles : null

            Viewer3DVehicleItems {
                id: _vehicleItems
                required property var object
                vehicle: object
                viewer3DManager: root._manager
                camera: _rig.camera
                planMasterController: _plan

                PlanMasterController {
                    id: _plan
                    flyView: true
                    Component.onCompleted: {
                        startStaticActiveVehicle(_vehicleItems.vehicle)
                        _vehicleItems.rebuild()
                    }
                }
            }
        }
    }

    // The vehicle items are made once the view is complete.
    property bool _sceneReady: false
    Component.onCompleted: {
        _sceneReady = true
        resetCamera()
    }

    // The vehicle items, in vehicle-list order.
    function vehicleItems() {
        const items = []
        for (let i = 0; i < _vehicleRepeater.count; i++) {
            const item = _vehicleRepeater.objectAt(i)
            if (item) {
                items.push(item)
            }
        }
        return items
    }

    // A tap selects the waypoint drawn nearest to it, within a few pixels; elsewhere it clears the
    // selection of every vehicle. A pick in Qt 6.4 does not say which instance of the cones it hit
    // (the pick result has no instance index before 6.5): the waypoints' places are projected to the
    // screen instead.
    function selectWaypointAt(point) {
        const items = vehicleItems()
        const reach = 12
        let best = null
        let bestIndex = -1
        let bestDistance = reach
        for (const item of items) {
            const labels = item.labels
            for (let i = 0; i < labels.length; i++) {
                const entry = labels[i]
                const scenePoint = Qt.vector3d(10 * entry.x, 10 * entry.y, 10 * (entry.z + item.altitudeBias))
                const screen = root.mapFrom3DScene(scenePoint)
                if (screen.z <= 0) {
                    continue
                }
                const distance = Math.hypot(screen.x - point.x, screen.y - point.y)
                if (distance <= bestDistance) {
                    best = item
                    bestIndex = i
                    bestDistance = distance
                }
            }
        }
        if (best) {
            best.waypointInstancing.selectedIndex = bestIndex
            return
        }
        for (const item of items) {
            item.waypointInstancing.selectedIndex = -1
        }
    }

    Viewer3DCameraControls {
        anchors.fill: parent
        controller: _controller

        TapHandler {
            onTapped: (eventPoint) => root.selectWaypointAt(eventPoint.position)
        }
    }
}
