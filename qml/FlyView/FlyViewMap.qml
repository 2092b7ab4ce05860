import QtQuick
import QtPositioning

import OBK

import Orbisk
import Orbisk.Controls
import Orbisk.FlightMap
import Orbisk.Map
import Orbisk.PlanView

// The Fly view's map: every vehicle with its heading, the active vehicle's trail and home, the
// plan of the fly view's plan controller, the point a guided action waits to confirm, the map
// scale, and the layers later modules add. Centre and zoom are shared with the Plan view through
// the global object.
FlightMap {
    id: _root

    objectName: "flyViewMap"
    mapName: "FlightDisplayView"
    allowGCSLocationCenter: true
    allowVehicleLocationCenter: true

    property var planMasterController: null
    // Set by the guided actions while they wait for the operator's confirmation; invalid = none.
    property var pendingGotoCoordinate: QtPositioning.coordinate()
    // Where a confirmed go-to sends the vehicle; invalid = none.
    property var gotoTargetCoordinate: QtPositioning.coordinate()
    property var pendingOrbitCenter: QtPositioning.coordinate()
    property real pendingOrbitRadius: 0
    property var pendingRoiCoordinate: QtPositioning.coordinate()
    // Room kept free at the bottom left, below the scale bar (the video's picture-in-picture frame).
    property real scaleBottomInset: 0
    // The layers added with addLayer, in the order they came.
    property var layers: []

    // A plain left click on the map: no drag, no vehicle icon under it.
    signal mapClickedAt(var coordinate)

    readonly property var _flyViewSettings: Orbisk.settingsManager.flyViewSettings
    readonly property var _flyViewOptions: Orbisk.corePlugin ? Orbisk.corePlugin.options.flyView : null
    readonly property bool _keepCentered: _flyViewSettings.keepMapCenteredOnVehicle.rawValue
    readonly property var _missionController: planMasterController ? planMasterController.missionController ?? null : null
    readonly property var _missionItems: _missionController ? _missionController.visualItems : null
    // The vehicle's fence guards it: its system status tells the fence enabled, or tells nothing of
    // a fence. A fence the vehicle has switched off is drawn faint, as the Plan view's colours
    // (green keeps in, red keeps out) would otherwise say it guards the flight.
    readonly property bool fenceActive: {
        const vehicle = _activeVehicle
        if (!vehicle || !(vehicle.sensorsPresentBits & _fenceSensorBit)) {
            return true
        }
        return (vehicle.sensorsEnabledBits & _fenceSensorBit) !== 0
    }
    readonly property int _fenceSensorBit: 0x100000
    // The sequence number of the mission item the vehicle flies to; -1 while there is none.
    readonly property int currentMissionIndex: _missionController ? _missionController.currentMissionIndex : -1
    readonly property var _fenceController: planMasterController ? planMasterController.geoFenceController ?? null : null
    readonly property var _rallyPoints: planMasterController && planMasterController.rallyPointController
                                        ? planMasterController.rallyPointController.points : null

    // Adds a map layer (a map item, or a MapItemView over a model of map items) over the map's own
    // items; returns it, or null when the component cannot be made.
    function addLayer(component) {
        const layer = component ? component.createObject(_root) : null
        if (!layer) {
            console.warn("FlyViewMap: layer not added:", component ? component.errorString() : "no component")
            return null
        }
        layers = layers.concat([layer])
        return layer
    }

    // The shared centre and zoom: taken whenever the view is shown, written back on every change
    // while it is shown (never bound, so neither side drives the other in a loop).
    function _takeSharedView() {
        const position = Orbisk.flightMapPosition
        if (position && position.isValid) {
            center = position
        }
        zoomLevel = Orbisk.flightMapZoom
    }

    Component.onCompleted: {
        if (visible) {
            _takeSharedView()
        }
    }
    onVisibleChanged: {
        if (visible) {
            _takeSharedView()
        }
    }
    onCenterChanged: (newCenter) => {
        if (visible) {
            Orbisk.flightMapPosition = newCenter
        }
    }
    onZoomLevelChanged: (newZoom) => {
        if (visible) {
            Orbisk.flightMapZoom = newZoom
        }
    }
    onMapClicked: (position) => mapClickedAt(toCoordinate(position, false))

    Connections {
        target: _root
        enabled: _root._keepCentered
        function onActiveVehicleCoordinateChanged() {
            if (_root.visible && _root.activeVehicleCoordinate && _root.activeVehicleCoordinate.isValid) {
                _root.center = _root.activeVehicleCoordinate
            }
        }
    }

    // ---- Plan of the fly view's plan controller ----

    // The legs the Plan view draws, from the mission controller's flight path: the return home
    // after a return-to-launch item included, nothing across a landing.
    // A long plan's legs and markers are drawn by two layers, a shorter one's by an item each.
    readonly property bool _bulkPlan: _bulkMarkers.bulk

    PlanMapLayer {
        objectName: "flyViewBulkLegs"
        anchors.fill: parent
        z: 1
        visible: _root._bulkPlan
        enabled: false
        segments: _root._bulkPlan ? _root._missionController.simpleFlightPathSegments : null
        lineColor: _flyPalette.mapMissionTrajectory
        lineWidth: 3
    }

    PlanMapLayer {
        id: _bulkMarkers
        objectName: "flyViewBulkMarkers"
        anchors.fill: parent
        z: 4
        visible: _root._bulkPlan
        enabled: false
        items: _root._missionItems
        bulkFrom: 1000
        currentSequence: _root.currentMissionIndex
        numbersOnly: true
        markerSize: ScreenTools.defaultFontPixelHeight * 1.5
        font.bold: true
        color: "#be781c"
    }

    OBKPalette { id: _flyPalette }

    Repeater {
        id: _missionLegs
        objectName: "flyViewMissionLegs"
        model: _root._missionController && !_root._bulkPlan ? _root._missionController.simpleFlightPathSegments : null
        delegate: MissionLineView {
            required property var object
            objectName: "flyViewMissionLeg"
            z: 1
            segment: object
            map: _root
        }
    }

    // The shapes of the plan's patterns (a landing's loiter circle and glide path, a survey's
    // transects), as the Plan view draws them, without their editing handles.
    Repeater {
        model: _bulkMarkers.ownItems
        delegate: Loader {
            required property var object
            readonly property bool _pattern: !!object && !object.isSimpleItem && !object.homePosition
                                             && object.mapVisualQML !== ""
            z: 1
            active: _pattern
            source: _pattern ? "qrc:/qml/Orbisk/PlanView/" + object.mapVisualQML : ""
            onLoaded: {
                item.map = _root
                item.missionItem = object
                item.vehicle = Qt.binding(() => _root._activeVehicle)
                item.interactive = false
            }
        }
    }

    MapItemView {
        objectName: "flyViewMissionItems"
        model: _bulkMarkers.ownItems
        delegate: MapQuickItem {
            id: _marker
            readonly property var missionItem: model.object
            readonly property bool _home: !!missionItem && missionItem.homePosition
            // The mission's home is marked only while the vehicle has told no home of its own,
            // which has its marker (ArduPilot's mission holds its home as item 0).
            // A pattern's shape has markers of its own (a landing's "Loiter" and "Land").
            readonly property bool _shown: !!missionItem && missionItem.specifiesCoordinate
                                           && (missionItem.isSimpleItem || _home)
                                           && !(_home && _root._activeVehicle && _root._activeVehicle.homePosition.isValid)
            // The item the vehicle flies to now; a pattern is current while any of its items is.
            readonly property bool current: !!missionItem && !_home && _root.currentMissionIndex >= 0
                                            && _root.currentMissionIndex >= missionItem.sequenceNumber
                                            && _root.currentMissionIndex <= missionItem.lastSequenceNumber
            objectName: missionItem ? "flyViewMissionItem_" + missionItem.sequenceNumber : ""
            // Above the flown trail, which would hide the numbers of the items already passed.
            z: current ? 5 : 4
            coordinate: _shown ? missionItem.coordinate : QtPositioning.coordinate()
            anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
            sourceItem: Rectangle {
                width: ScreenTools.defaultFontPixelHeight * (_marker.current ? 2 : 1.5)
                height: width
                radius: width / 2
                color: _marker.current ? "white" : (_marker._home ? "#008f2d" : "#be781c")
                border.color: _marker.current ? "#be781c" : "white"
                border.width: _marker.current ? 3 : 1
                Text {
                    anchors.centerIn: parent
                    color: _marker.current ? "#be781c" : "white"
                    font.bold: true
                    text: !missionItem ? "" : missionItem.homePosition ? missionItem.abbreviation : missionItem.sequenceNumber
                }
            }
        }
    }

    MapItemView {
        objectName: "flyViewFencePolygons"
        model: _root._fenceController ? _root._fenceController.polygons ?? null : null
        delegate: MapPolygon {
            objectName: "flyViewFencePolygon"
            z: 1
            path: model.object ? model.object.path : []
            color: "transparent"
            opacity: _root.fenceActive ? 1 : 0.5
            border.width: _root.fenceActive ? 3 : 2
            border.color: model.object && model.object.inclusion === false ? "red" : "green"
        }
    }

    MapItemView {
        objectName: "flyViewFenceCircles"
        model: _root._fenceController ? _root._fenceController.circles ?? null : null
        delegate: MapCircle {
            objectName: "flyViewFenceCircle"
            z: 1
            center: model.object ? model.object.center : QtPositioning.coordinate()
            radius: model.object && model.object.radius ? model.object.radius.rawValue : 0
            color: "transparent"
            opacity: _root.fenceActive ? 1 : 0.5
            border.width: _root.fenceActive ? 3 : 2
            border.color: model.object && model.object.inclusion === false ? "red" : "green"
        }
    }

    // Said in words too, in the middle of each shape: a faint line alone is easily missed.
    Repeater {
        model: _root.fenceActive ? [] : [_root._fenceController ? _root._fenceController.polygons ?? null : null,
                                         _root._fenceController ? _root._fenceController.circles ?? null : null]
        delegate: MapItemView {
            required property var modelData
            model: modelData
            delegate: MapQuickItem {
                objectName: "flyViewFenceOffLabel"
                z: 1
                coordinate: model.object ? model.object.center : QtPositioning.coordinate()
                anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
                sourceItem: OBKMapLabel {
                    map: _root
                    text: qsTr("Fence disabled on vehicle")
                }
            }
        }
    }

    MapItemView {
        objectName: "flyViewRallyPoints"
        model: _root._rallyPoints
        delegate: MapQuickItem {
            z: 2
            coordinate: model.object ? model.object.coordinate : QtPositioning.coordinate()
            anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
            sourceItem: Rectangle {
                width: ScreenTools.defaultFontPixelHeight * 1.5
                height: width
                radius: width / 4
                color: "#008f2d"
                border.color: "white"
                Text { anchors.centerIn: parent; color: "white"; font.bold: true; text: "R" }
            }
        }
    }

    // ---- Active vehicle: trail and home ----

    MapPolyline {
        id: _trail
        objectName: "flyViewTrail"
        z: 3
        line.width: 3
        line.color: "#ff5a00"

        readonly property var _trajectory: _root._activeVehicle ? _root._activeVehicle.trajectoryPoints : null

        function _reload() { path = _trajectory ? _trajectory.list() : [] }

        Component.onCompleted: _reload()
        on_TrajectoryChanged: _reload()

        Connections {
            target: _trail._trajectory
            function onPointAdded(coordinate) { _trail.addCoordinate(coordinate) }
            function onUpdateLastPoint(coordinate) {
                if (_trail.path.length > 0) {
                    _trail.replaceCoordinate(_trail.path.length - 1, coordinate)
                }
            }
            function onPointsCleared() { _trail.path = [] }
        }
    }

    MapQuickItem {
        objectName: "flyViewHome"
        z: 5
        coordinate: _root._activeVehicle ? _root._activeVehicle.homePosition : QtPositioning.coordinate()
        anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
        sourceItem: Rectangle {
            width: ScreenTools.defaultFontPixelHeight * 1.6
            height: width
            radius: width / 2
            color: "#008f2d"
            border.color: "white"
            border.width: 2
            Text { anchors.centerIn: parent; color: "white"; font.bold: true; text: "H" }
        }
    }

    // ---- Points a guided action waits to confirm ----

    MapCircle {
        objectName: "flyViewPendingOrbit"
        z: 5
        visible: _root.pendingOrbitCenter && _root.pendingOrbitCenter.isValid && _root.pendingOrbitRadius > 0
        center: _root.pendingOrbitCenter
        radius: _root.pendingOrbitRadius
        color: Qt.rgba(1, 1, 1, 0.15)
        border.width: 3
        border.color: "white"
    }

    MapQuickItem {
        objectName: "flyViewPendingOrbitCenter"
        z: 5
        coordinate: _root.pendingOrbitCenter
        anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
        sourceItem: Rectangle {
            width: ScreenTools.defaultFontPixelHeight * 0.8
            height: width
            radius: width / 2
            color: "white"
            border.color: "black"
        }
    }

    // The go-to point waiting for its confirmation, and the one the vehicle was sent to.
    Repeater {
        model: [
            { name: "flyViewPendingGoto", label: qsTr("Go here"), pending: true },
            { name: "flyViewGotoTarget", label: qsTr("Going here"), pending: false },
        ]
        delegate: MapQuickItem {
            required property var modelData
            objectName: modelData.name
            z: 5
            // The waiting point replaces the target on the map until it is confirmed or cancelled.
            coordinate: modelData.pending ? _root.pendingGotoCoordinate
                                          : (_root.pendingGotoCoordinate && _root.pendingGotoCoordinate.isValid
                                             ? QtPositioning.coordinate() : _root.gotoTargetCoordinate)
            visible: !!coordinate && coordinate.isValid
            anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
            sourceItem: Item {
                width: ScreenTools.defaultFontPixelHeight * 2.5
                height: width
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: "transparent"
                    border.color: "white"
                    border.width: 3
                }
                Rectangle { anchors.centerIn: parent; width: parent.width * 0.6; height: 3; color: "white" }
                Rectangle { anchors.centerIn: parent; width: 3; height: parent.height * 0.6; color: "white" }
                OBKMapLabel {
                    map: _root
                    anchors.top: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: modelData.label
                }
            }
        }
    }

    MapQuickItem {
        objectName: "flyViewPendingRoi"
        z: 5
        coordinate: _root.pendingRoiCoordinate
        anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
        sourceItem: Rectangle {
            width: ScreenTools.defaultFontPixelHeight * 2.5
            height: width
            radius: width / 2
            color: Qt.rgba(0.75, 0.46, 0.22, 0.85)
            border.color: "white"
            border.width: 2
            Text { anchors.centerIn: parent; color: "white"; font.bold: true; text: qsTr("ROI") }
        }
    }

    // ---- Vehicles ----

    MapItemView {
        objectName: "flyViewVehicles"
        model: Orbisk.multiVehicleManager.vehicles
        delegate: MapQuickItem {
            id: _vehicleItem

            readonly property var vehicle: model.object
            readonly property bool active: vehicle === _root._activeVehicle
            readonly property real heading: vehicle && !isNaN(vehicle.heading.rawValue) ? vehicle.heading.rawValue : 0

            objectName: vehicle ? "flyViewVehicle_" + vehicle.id : ""
            z: active ? 7 : 6
            coordinate: vehicle ? vehicle.coordinate : QtPositioning.coordinate()
            anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
            sourceItem: VehicleMapIcon {
                objectName: _vehicleItem.vehicle ? "flyViewVehicleIcon_" + _vehicleItem.vehicle.id : ""
                vehicle: _vehicleItem.vehicle
                highlighted: _vehicleItem.active
                opacity: _vehicleItem.active ? 1 : 0.55
                rotation: _vehicleItem.heading

                // Also keeps a click on the active vehicle from reaching the map.
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        if (!_vehicleItem.active) {
                            Orbisk.multiVehicleManager.activeVehicle = _vehicleItem.vehicle
                        }
                    }
                }
            }
        }
    }

    // ---- Map scale ----

    MapScale {
        objectName: "flyViewMapScale"
        map: _root
        z: 10
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: ScreenTools.defaultFontPixelWidth
        anchors.bottomMargin: ScreenTools.defaultFontPixelWidth + _root.scaleBottomInset
        // A map too small for both (the picture-in-picture frame) shows why it is blank rather than its scale.
        visible: (_root._flyViewOptions ? _root._flyViewOptions.showMapScale : true)
                 && y >= _root.tilesUnavailableNoticeBottom + _padding
    }
}
