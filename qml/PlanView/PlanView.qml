import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtPositioning

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FlightMap
import Orbisk.Map

// The page on which the operator edits a plan: the tool bar, the map with the plan drawn on it,
// the tool strip, the plan tree with its editors and the status strip.
Item {
    id: root

    property alias planMasterController: _planMasterController
    readonly property var missionController: _planMasterController.missionController
    readonly property var geoFenceController: _planMasterController.geoFenceController
    readonly property var rallyPointController: _planMasterController.rallyPointController
    readonly property alias editorMap: _editorMap

    property int editingLayer: PlanEditLayers.mission
    property bool addWaypointOnClick: false
    property bool addROIOnClick: false
    property bool _vehicleChangePromptShown: false
    property bool _statusHiddenByButton: false
    // The map visual the pointer drags, or null. An object property turns null when its visual is
    // destroyed, so a drag whose visual goes mid-way (the plan rebuilt) cannot leave it set.
    property Item _draggedVisual: null

    readonly property bool _missionLayer: editingLayer === PlanEditLayers.mission
    readonly property var _controllerVehicle: _planMasterController.controllerVehicle
    // From 1,000 items on, the map draws the plan's markers, legs and arrows in two layers: an
    // item each made a 10,000-item plan's first picture take most of a minute.
    readonly property bool _bulkPlan: _bulkMarkers.bulk
    readonly property var _planViewSettings: Orbisk.settingsManager.planViewSettings
    readonly property bool _showMissionStatusOption: Orbisk.corePlugin.options.showMissionStatus
    readonly property bool statusStripShown: _missionLayer && _showMissionStatusOption
                                             && _planViewSettings.showMissionItemStatus.rawValue
    readonly property var _mapCenter: _round8(_editorMap.center)
    readonly property real _margin: ScreenTools.defaultFontPixelWidth * 0.75
    // The archive formats the plan master unpacks.
    readonly property var _archivePatterns: ["*.zip", "*.7z", "*.tar", "*.tar.gz", "*.tgz", "*.tar.xz", "*.txz",
                                             "*.tar.bz2", "*.tbz2", "*.tbz", "*.tar.zst", "*.tar.zstd", "*.tar.lz4"]
    property bool _showArchivePlan: false

    // The tool strip's buttons follow the flags, which the tool bar also clears.
    onAddWaypointOnClickChanged: _waypointAction.checked = addWaypointOnClick
    onAddROIOnClickChanged: _roiAction.checked = addROIOnClick

    // Map clicks and the map centre go into the plan with 8 decimals.
    function _round8(coordinate) {
        if (!coordinate || !coordinate.isValid) {
            return coordinate
        }
        const r = (value) => Math.round(value * 1e8) / 1e8
        return QtPositioning.coordinate(r(coordinate.latitude), r(coordinate.longitude),
                                        isNaN(coordinate.altitude) ? NaN : r(coordinate.altitude))
    }

    function clearAddOnClick() {
        addWaypointOnClick = false
        addROIOnClick = false
    }

    function _insertIndex() {
        return missionController.currentPlanViewVIIndex + 1
    }

    function _showMessage(title, text, buttons, acceptFunction) {
        return mainWindow._showMessageDialogWorker(mainWindow, title, text, buttons, acceptFunction)
    }

    // Expanding a layer's group in the tree selects its layer.
    function selectLayer(layer) {
        _rightPanel.treeView.expandLayer(layer)
    }

    function fitMapToMissionItems() {
        let north = -90, south = 90, east = -180, west = 180, found = false
        const items = missionController.visualItems
        for (let i = 0; i < items.count; i++) {
            const item = items.get(i)
            const c = item.coordinate
            if (item.specifiesCoordinate && c && c.isValid) {
                north = Math.max(north, c.latitude)
                south = Math.min(south, c.latitude)
                east = Math.max(east, c.longitude)
                west = Math.min(west, c.longitude)
                found = true
            }
        }
        const home = missionController.plannedHomePosition
        if (home && home.isValid) {
            north = Math.max(north, home.latitude)
            south = Math.min(south, home.latitude)
            east = Math.max(east, home.longitude)
            west = Math.min(west, home.longitude)
            found = true
        }
        if (!found) {
            return
        }
        // A lone point still gets a small area around it.
        const pad = Math.max((north - south) * 0.1, (east - west) * 0.1, 0.0005)
        fitMapTo(north + pad, south - pad, east + pad, west - pad)
    }

    // The part of the map that the tool strip, the plan panel and the status strip leave
    // uncovered, in map pixels.
    function uncoveredMapArea() {
        const width = _editorMap.width
        const height = _editorMap.height
        const left = _toolStrip.visible ? _toolStrip.mapToItem(_editorMap, _toolStrip.width, 0).x : 0
        const right = _rightPanel.visible ? _rightPanel.mapToItem(_editorMap, 0, 0).x : width
        const bottom = _statusStrip.visible ? _statusStrip.mapToItem(_editorMap, 0, 0).y : height
        return Qt.rect(left, 0, Math.max(0, right - left), Math.max(0, bottom))
    }

    // Shows the region in the uncovered part of the map: the region grows by what covers the map.
    function fitMapTo(north, south, east, west) {
        const width = _editorMap.width
        const height = _editorMap.height
        const free = uncoveredMapArea()
        if (free.width > width / 3 && free.height > height / 2) {
            const longitudes = east - west
            const latitudes = north - south
            west -= longitudes * free.x / free.width
            east += longitudes * (width - free.x - free.width) / free.width
            south -= latitudes * (height - free.height) / free.height
        }
        _editorMap.setVisibleRegion(QtPositioning.rectangle(QtPositioning.coordinate(north, west),
                                                            QtPositioning.coordinate(south, east)))
    }

    // Uploads after the readiness and vehicle checks.
    function upload() {
        if (!_readyOrTell(qsTr("Upload"))) {
            return
        }
        switch (missionController.sendToVehiclePreCheck()) {
        case MissionController.SendToVehiclePreCheckStateOk:
            _planMasterController.sendToVehicle()
            break
        case MissionController.SendToVehiclePreCheckStateActiveMission:
            _showMessage(qsTr("Send To Vehicle"), qsTr("Current mission must be paused prior to uploading a new Plan"))
            break
        case MissionController.SendToVehiclePreCheckStateFirwmareVehicleMismatch:
            _showMessage(qsTr("Plan Upload"),
                         qsTr("This Plan was created for a different firmware or vehicle type than the firmware/vehicle type of vehicle you are uploading to. This can lead to errors or incorrect behavior. It is recommended to recreate the Plan for the correct firmware/vehicle type.")
                         + "\n\n" + qsTr("Click 'Ok' to upload the Plan anyway."),
                         Dialog.Ok | Dialog.Cancel, () => _planMasterController.sendToVehicle())
            break
        default:
            break
        }
    }

    function _readyOrTell(action) {
        const state = _planMasterController.readyForSaveState()
        if (state === VisualMissionItem.NotReadyForSaveData) {
            _rightPanel.treeView.selectNextNotReady()
            _showMessage(qsTr("Unable to %1").arg(action),
                         qsTr("Plan has incomplete items. Complete all items and %1 again.").arg(action))
            return false
        }
        if (state === VisualMissionItem.NotReadyForSaveTerrain) {
            _showMessage(qsTr("Unable to %1").arg(action),
                         qsTr("Plan is waiting on terrain data from server for correct altitude values."))
            return false
        }
        return true
    }

    function save() {
        const pmc = _planMasterController
        // An archive that held no plan leaves nothing to wait for.
        _showArchivePlan = false
        if (pmc.currentPlanFileName === "") {
            if (pmc.currentPlanFile === "") {
                if (_readyOrTell(qsTr("Save"))) {
                    _fileDialog.openSave(qsTr("Save Plan"), pmc.saveNameFilters, false)
                }
            } else {
                pmc.saveToCurrent()
            }
            return
        }
        if (pmc.currentPlanFile === "" || pmc.planFileRenamed) {
            const name = pmc.currentPlanFileName + "." + pmc.fileExtension
            const text = pmc.resolvedPlanFileExists() ? qsTr("'%1' already exists. Overwrite?").arg(name)
                                                      : qsTr("Save as '%1'?").arg(name)
            _showMessage(qsTr("Save"), text, Dialog.Yes | Dialog.No, () => pmc.saveWithCurrentName())
        } else {
            pmc.saveToCurrent()
        }
    }

    function openPlan() {
        const pmc = _planMasterController
        // Plan archives open from the same dialog, with a filter of their own after the plan files.
        const filters = pmc.loadNameFilters.slice(0, 1)
            .concat([qsTr("Plan Archives (%1)").arg(_archivePatterns.join(" "))], pmc.loadNameFilters.slice(1))
        const openDialog = () => _fileDialog.openLoad(qsTr("Select Plan File"), filters)
        if (pmc.dirtyForSave || pmc.dirtyForUpload) {
            _showMessage(qsTr("Open Plan"),
                         qsTr("You have unsaved/unsent changes. Loading a new Plan will lose these changes. Are you sure?"),
                         Dialog.Yes | Dialog.Cancel, openDialog)
        } else {
            openDialog()
        }
    }

    function clearPlan() {
        if (_planMasterController.offline) {
            _showMessage(qsTr("Clear"), qsTr("Are you sure you want to remove all the items from the plan editor?"),
                         Dialog.Yes | Dialog.Cancel, () => _planMasterController.removeAll())
        } else {
            _showMessage(qsTr("Clear"), qsTr("Are you sure you want to remove the plan from the vehicle and the plan editor?"),
                         Dialog.Yes | Dialog.Cancel, () => _planMasterController.removeAllFromVehicle())
        }
    }

    function saveKml() {
        if (missionController.visualItems.count <= 1) {
            return
        }
        _fileDialog.openSave(qsTr("Save KML"), [qsTr("KML Files (*.%1)").arg(_planMasterController.kmlFileExtension)], true)
    }

    // Whether reading the vehicle's plan would lose edits: a plan only unsent is in its file, and a
    // plan only unsaved is on the vehicle, but for its patterns, which the vehicle keeps as their
    // waypoints alone.
    function _downloadLosesChanges() {
        const pmc = _planMasterController
        if (!pmc.dirtyForSave) {
            return false
        }
        if (pmc.dirtyForUpload) {
            return true
        }
        const items = missionController.visualItems
        for (let i = 1; i < items.count; ++i) {
            if (!items.get(i).isSimpleItem) {
                return true
            }
        }
        return false
    }

    function download() {
        const pmc = _planMasterController
        if (_downloadLosesChanges()) {
            _showMessage(qsTr("Download"),
                         qsTr("You have unsaved changes. Downloading from the Vehicle will lose these changes. Are you sure?"),
                         Dialog.Yes | Dialog.Cancel, () => pmc.loadFromVehicle())
        } else {
            pmc.loadFromVehicle()
        }
    }

    function loadFromFile(file) {
        if (_isArchive(file)) {
            // Unpacked in the background: the map follows once its plan has been read.
            _showArchivePlan = true
            _planMasterController.loadFromArchive(file)
            return
        }
        _showArchivePlan = false
        _planMasterController.loadFromFile(file)
        _showLoadedPlan()
    }

    function _showLoadedPlan() {
        fitMapToMissionItems()
        missionController.setCurrentPlanViewSeqNum(0, true)
    }

    function _isArchive(file) {
        const name = file.toLowerCase()
        return _archivePatterns.some((pattern) => name.endsWith(pattern.substring(1)))
    }

    function _mapClicked(point) {
        _operatorWentOn()
        _editorMap.focus = true
        _layerSwitcher.collapse()
        if (!mainWindow.allowViewSwitch()) {
            return
        }
        const coordinate = _round8(_editorMap.toCoordinate(point, false))
        switch (editingLayer) {
        case PlanEditLayers.mission:
            // Without a home nothing but a takeoff can go in, and the plan info asks for a click
            // in the map: the click places home, as it does while templates show.
            if (_planMasterController.showCreateFromTemplate || !missionController.homePositionSet) {
                missionController.setHomePosition(coordinate)
            } else if (addROIOnClick) {
                addROIOnClick = false
                if (missionController.isROIActive) {
                    _roiMenu.coordinate = coordinate
                    _roiMenu.x = point.x
                    _roiMenu.y = point.y
                    _roiMenu.open()
                } else {
                    missionController.insertROIMissionItem(coordinate, _insertIndex(), true)
                }
            } else if (addWaypointOnClick) {
                missionController.insertSimpleMissionItem(coordinate, _insertIndex(), true)
            }
            break
        case PlanEditLayers.rallyPoints:
            if (rallyPointController.supported) {
                rallyPointController.addPoint(coordinate)
            }
            break
        default:
            break
        }
    }

    function _promptForPlanUsageOnVehicleChange() {
        if (_vehicleChangePromptShown) {
            return
        }
        _vehicleChangePromptShown = true
        const pmc = _planMasterController
        const disconnected = pmc.offline
        const dialog = _vehicleChangeComponent.createObject(mainWindow.contentItem, {
            title: disconnected ? qsTr("Plan View - Vehicle Disconnected") : qsTr("Plan View - Vehicle Changed"),
            text: disconnected ? qsTr("The vehicle associated with the plan in the Plan View is no longer available. What would you like to do with that plan?")
                               : "",
            firstText: disconnected
                       ? (pmc.dirtyForSave ? qsTr("Discard Unsaved Changes") : qsTr("Load New Plan From Vehicle"))
                       : (pmc.dirtyForSave ? qsTr("Discard Unsaved Changes, Load New Plan From Vehicle")
                                           : qsTr("Load New Plan From Vehicle")),
            secondText: disconnected ? qsTr("Keep Current Plan") : qsTr("Keep Current Plan, Don't Update From Vehicle")
        })
        if (!dialog) {
            _vehicleChangePromptShown = false
            return
        }
        dialog.closed.connect(() => { root._vehicleChangePromptShown = false })
        dialog.open()
    }

    PlanMasterController {
        id: _planMasterController
        flyView: false

        Component.onCompleted: {
            start()
            missionController.setCurrentPlanViewSeqNum(0, true)
        }
    }

    Connections {
        target: _planMasterController
        function onPromptForPlanUsageOnVehicleChange() { root._promptForPlanUsageOnVehicleChange() }
        // A plan read from an archive names its file once it is in.
        function onCurrentPlanFileChanged() {
            if (root._showArchivePlan) {
                root._showArchivePlan = false
                root._showLoadedPlan()
            }
        }
    }

    Connections {
        target: root.missionController
        function onNewItemsFromVehicle() {
            if (root.missionController.visualItems.count !== 1) {
                root.fitMapToMissionItems()
            }
            root.missionController.setCurrentPlanViewSeqNum(0, true)
        }
    }

    // The map's place is shared with the Fly view.
    onVisibleChanged: {
        if (visible) {
            _takeSharedMapPosition()
        }
    }

    function _takeSharedMapPosition() {
        const position = Orbisk.flightMapPosition
        if (position && position.isValid) {
            _editorMap.center = position
        }
        if (Orbisk.flightMapZoom > 0) {
            _editorMap.zoomLevel = Orbisk.flightMapZoom
        }
    }

    PlanToolBarIndicators {
        id: _toolBar
        objectName: "planToolBar"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        planView: root
        planMasterController: _planMasterController
        z: 2
    }

    FlightMap {
        id: _editorMap
        objectName: "planViewMap"
        mapName: "MissionEditor"
        planView: true
        anchors.top: _toolBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        allowGCSLocationCenter: true
        allowVehicleLocationCenter: true

        onCenterChanged: {
            if (root.visible && _editorMap.center.isValid) {
                Orbisk.flightMapPosition = _editorMap.center
            }
        }
        onZoomLevelChanged: {
            if (root.visible) {
                Orbisk.flightMapZoom = _editorMap.zoomLevel
            }
        }
        onMapClicked: (position) => root._mapClicked(position)
        onMapPanStart: root._operatorWentOn()

        // A long plan's legs, arrows and markers are drawn by two layers; a shorter one's by an
        // item each, below.
        PlanMapLayer {
            id: _bulkLegs
            objectName: "planViewBulkLegs"
            anchors.fill: parent
            visible: root._bulkPlan
            enabled: false
            segments: root._bulkPlan ? root.missionController.simpleFlightPathSegments : null
            arrows: root._bulkPlan && root._missionLayer ? root.missionController.directionArrows : null
            lineColor: _palette.mapMissionTrajectory
            lineWidth: 3
            arrowSize: ScreenTools.defaultFontPixelHeight
            opacity: root._missionLayer ? 1 : 0.5
        }

        // Flight path.
        Repeater {
            model: root._bulkPlan ? null : root.missionController.simpleFlightPathSegments
            delegate: MissionLineView {
                segment: object
                map: _editorMap
                opacity: root._missionLayer ? 1 : 0.5
            }
        }

        // Direction arrows on the legs.
        Repeater {
            model: root._missionLayer && !root._bulkPlan ? root.missionController.directionArrows : null
            delegate: Item {
                required property var object
                MapQuickItem {
                    parent: _editorMap
                    readonly property var _segment: object
                    coordinate: _segment ? _segment.coordinate1.atDistanceAndAzimuth(
                                               _segment.coordinate1.distanceTo(_segment.coordinate2) / 2,
                                               _segment.coordinate1.azimuthTo(_segment.coordinate2))
                                         : QtPositioning.coordinate()
                    anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
                    sourceItem: Canvas {
                        width: ScreenTools.defaultFontPixelHeight
                        height: width
                        rotation: parent._segment ? parent._segment.coordinate1.azimuthTo(parent._segment.coordinate2) : 0
                        onPaint: {
                            const ctx = getContext("2d")
                            ctx.reset()
                            ctx.fillStyle = _palette.mapMissionTrajectory
                            ctx.beginPath()
                            ctx.moveTo(width / 2, 0)
                            ctx.lineTo(width, height)
                            ctx.lineTo(width / 2, height * 0.7)
                            ctx.lineTo(0, height)
                            ctx.closePath()
                            ctx.fill()
                        }
                    }
                }
            }
        }

        // Above the vehicles, under the items that have visuals of their own (the current one).
        PlanMapLayer {
            id: _bulkMarkers
            objectName: "planViewBulkMarkers"
            anchors.fill: parent
            z: 1
            visible: root._bulkPlan
            enabled: root._missionLayer
            items: root.missionController.visualItems
            bulkFrom: 1000
            markerSize: ScreenTools.defaultFontPixelHeight * 1.5
            font.family: ScreenTools.normalFontFamily
            font.pointSize: ScreenTools.defaultFontPointSize
            color: _palette.mapButton
            opacity: root._missionLayer ? 1 : 0.5
            onClicked: (sequenceNumber) => root.missionController.setCurrentPlanViewSeqNum(sequenceNumber, false)
        }

        // Visual items.
        Repeater {
            model: _bulkMarkers.ownItems
            delegate: Loader {
                id: _visualLoader
                required property var object
                // Above the vehicles: a vehicle at home covered the takeoff's label.
                z: 1
                asynchronous: true
                source: object.mapVisualQML !== "" ? Qt.resolvedUrl(object.mapVisualQML) : ""
                onLoaded: {
                    item.map = _editorMap
                    item.missionItem = object
                    item.vehicle = Qt.binding(() => root._controllerVehicle)
                    item.opacity = Qt.binding(() => root._missionLayer ? 1 : 0.5)
                    item.interactive = Qt.binding(() => root._missionLayer)
                    item.clicked.connect((sequenceNumber) => root.missionController.setCurrentPlanViewSeqNum(sequenceNumber, false))
                    const visual = item
                    if (visual.draggingChanged) {
                        visual.draggingChanged.connect(() => {
                            if (visual.dragging) {
                                root._draggedVisual = visual
                            } else if (root._draggedVisual === visual) {
                                root._draggedVisual = null
                            }
                        })
                    }
                }
            }
        }

        // Inserts a waypoint half way along the leg into the current item.
        MapQuickItem {
            id: _splitHandle
            objectName: "planSplitHandle"
            readonly property var _segment: root.missionController.splitSegment
            visible: root._missionLayer && !!_segment && _segment.coordinate1.isValid && _segment.coordinate2.isValid
            coordinate: visible ? _segment.coordinate1.atDistanceAndAzimuth(
                                      _segment.coordinate1.distanceTo(_segment.coordinate2) / 2,
                                      _segment.coordinate1.azimuthTo(_segment.coordinate2))
                                : QtPositioning.coordinate()
            anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
            sourceItem: Rectangle {
                width: ScreenTools.defaultFontPixelHeight * 1.2
                height: width
                radius: width / 2
                color: "white"
                opacity: 0.8
                border.color: "black"
                OBKLabel {
                    anchors.centerIn: parent
                    text: "+"
                    color: "black"
                }
                MouseArea {
                    cursorShape: undefined
                    anchors.fill: parent
                    onClicked: root.missionController.insertSimpleMissionItem(_splitHandle.coordinate,
                                                                              root.missionController.currentPlanViewVIIndex, true)
                }
            }
        }

        // The vehicles, where they stand now, under the plan's markers: the plan's home is often
        // where one of them waits.
        MapItemView {
            objectName: "planViewVehicles"
            model: Orbisk.multiVehicleManager.vehicles
            delegate: MapQuickItem {
                id: _planVehicle
                readonly property var vehicle: model.object
                objectName: vehicle ? "planViewVehicle_" + vehicle.id : ""
                z: 0
                coordinate: vehicle ? vehicle.coordinate : QtPositioning.coordinate()
                anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
                sourceItem: VehicleMapIcon {
                    vehicle: _planVehicle.vehicle
                    highlighted: _planVehicle.vehicle === Orbisk.multiVehicleManager.activeVehicle
                    rotation: _planVehicle.vehicle && !isNaN(_planVehicle.vehicle.heading.rawValue)
                              ? _planVehicle.vehicle.heading.rawValue : 0
                }
            }
        }

        GeoFenceMapVisuals {
            map: _editorMap
            geoFenceController: root.geoFenceController
            planMasterController: _planMasterController
            interactive: root.editingLayer === PlanEditLayers.geofence
            opacity: interactive ? 1 : 0.5
        }

        RallyPointMapVisuals {
            map: _editorMap
            rallyPointController: root.rallyPointController
            interactive: root.editingLayer === PlanEditLayers.rallyPoints
            opacity: interactive ? 1 : 0.5
        }
    }

    OBKPalette { id: _palette }

    Popup {
        id: _roiMenu
        objectName: "planRoiMenu"
        parent: _editorMap
        property var coordinate
        padding: root._margin
        Column {
            spacing: root._margin / 2
            OBKButton {
                objectName: "planInsertRoi"
                text: qsTr("Insert ROI")
                onClicked: {
                    _roiMenu.close()
                    root.missionController.insertROIMissionItem(_roiMenu.coordinate, root._insertIndex(), true)
                }
            }
            OBKButton {
                objectName: "planInsertCancelRoi"
                text: qsTr("Insert Cancel ROI")
                onClicked: {
                    _roiMenu.close()
                    root.missionController.insertCancelROIMissionItem(root._insertIndex(), true)
                }
            }
        }
    }

    ToolStripActionList {
        id: _toolStripActions
        model: [
            ToolStripAction {
                objectName: "planAction_takeoff"
                text: qsTr("Takeoff")
                iconSource: "/res/takeoff.svg"
                visible: !(root._controllerVehicle && root._controllerVehicle.rover)
                enabled: root.missionController.isInsertTakeoffValid
                onTriggered: {
                    root.clearAddOnClick()
                    root.missionController.insertTakeoffItem(root._mapCenter, root._insertIndex(), true)
                }
            },
            ToolStripAction {
                objectName: "planAction_pattern"
                readonly property var _patterns: root.missionController.complexMissionItems
                text: _patterns.length === 1 ? _patterns[0].translatedName : qsTr("Pattern")
                iconSource: "/res/pattern.svg"
                enabled: root.missionController.flyThroughCommandsAllowed
                dropPanelComponent: _patterns.length === 1 ? null : _patternPanel
                onTriggered: {
                    root.clearAddOnClick()
                    if (_patterns.length === 1) {
                        root.missionController.insertComplexMissionItem(_patterns[0].canonicalName, root._mapCenter,
                                                                        root._insertIndex(), true)
                    }
                }
            },
            ToolStripAction {
                id: _waypointAction
                objectName: "planAction_waypoint"
                text: qsTr("Waypoint")
                iconSource: "/res/waypoint.svg"
                checkable: true
                enabled: root.missionController.flyThroughCommandsAllowed
                onCheckedChanged: {
                    root.addWaypointOnClick = _waypointAction.checked
                    if (_waypointAction.checked) {
                        root.addROIOnClick = false
                        _planMasterController.userSelectedManualCreation = true
                    }
                }
            },
            ToolStripAction {
                objectName: "planAction_roi"
                text: root.missionController.isROIActive ? qsTr("Cancel ROI") : qsTr("ROI")
                iconSource: "/res/roi.svg"
                id: _roiAction
                checkable: true
                visible: !!(root._controllerVehicle && root._controllerVehicle.supports && root._controllerVehicle.supports.roiMode)
                enabled: root.missionController.isInsertROIValid
                onCheckedChanged: {
                    root.addROIOnClick = _roiAction.checked
                    if (_roiAction.checked) {
                        root.addWaypointOnClick = false
                        _planMasterController.userSelectedManualCreation = true
                    }
                }
            },
            ToolStripAction {
                objectName: "planAction_land"
                text: (root._controllerVehicle && root._controllerVehicle.multiRotor) ? qsTr("Return")
                      : (root.missionController.hasLandItem && root.missionController.isInsertLandValid
                         ? qsTr("Alt Land") : qsTr("Land"))
                iconSource: "/res/rtl.svg"
                enabled: root.missionController.isInsertLandValid
                onTriggered: {
                    root.clearAddOnClick()
                    root.missionController.insertLandItem(root._mapCenter, root._insertIndex(), true)
                }
            },
            ToolStripAction {
                objectName: "planAction_stats"
                text: qsTr("Stats")
                iconSource: "/res/stats.svg"
                visible: !root.statusStripShown && root._showMissionStatusOption
                onTriggered: root._planViewSettings.showMissionItemStatus.rawValue = true
            }
        ]
    }

    Component {
        id: _patternPanel
        Column {
            spacing: root._margin / 2
            OBKLabel { text: qsTr("Create complex pattern:") }
            Repeater {
                model: root.missionController.complexMissionItems
                OBKButton {
                    required property var modelData
                    objectName: "planPattern_" + modelData.canonicalName
                    text: modelData.translatedName
                    onClicked: {
                        root.clearAddOnClick()
                        root.missionController.insertComplexMissionItem(modelData.canonicalName, root._mapCenter,
                                                                        root._insertIndex(), true)
                        _toolStrip._dropPanel.hide()
                    }
                }
            }
        }
    }

    ToolStrip {
        id: _toolStrip
        objectName: "planViewToolStrip"
        visible: root._missionLayer
        anchors.left: parent.left
        anchors.top: _toolBar.bottom
        anchors.margins: root._margin
        maxHeight: _statusStrip.y - y - root._margin
        model: _toolStripActions
        z: 2

        HoverHandler { id: _toolStripHover }
    }

    // Why the strip's insert tools are greyed, where the reason is not plain from the plan.
    readonly property string _insertHint: {
        const mc = missionController
        if (!_missionLayer || mc.flyThroughCommandsAllowed) {
            return ""
        }
        if (!mc.homePositionSet) {
            // A takeoff stays on offer: its launch point becomes home.
            return mc.isInsertTakeoffValid && !(_controllerVehicle && _controllerVehicle.rover)
                   ? qsTr("Add a takeoff, or click in map to set the planned home position, first.")
                   : qsTr("Click in map to set the planned home position first.")
        }
        const takeoff = mc.takeoffMissionItem
        if (takeoff && mc.currentPlanViewSeqNum < takeoff.sequenceNumber) {
            return qsTr("New items go after the selected item: select the takeoff or a later item.")
        }
        if (mc.isInsertTakeoffValid && mc.visualItems.count === 1) {
            return qsTr("The mission starts with a takeoff: add it first.")
        }
        if (mc.hasLandItem) {
            return qsTr("Nothing follows the landing: select an earlier item.")
        }
        return ""
    }

    // The hint is said when it changes, until the operator goes on on the map, and again while
    // the pointer is over the tool strip: said for good, the box stood over the map the whole time.
    property bool _insertHintFresh: true
    on_InsertHintChanged: _insertHintFresh = true

    // The operator went on: the tool bar's passing news and the strip's hint step aside.
    function _operatorWentOn() {
        _insertHintFresh = false
        _toolBar.clearTransientStatus()
    }
    onEditingLayerChanged: _operatorWentOn()

    Rectangle {
        objectName: "planInsertHint"
        visible: _toolStrip.visible && root._insertHint !== "" && (root._insertHintFresh || _toolStripHover.hovered)
        anchors.left: _toolStrip.right
        anchors.top: _toolStrip.top
        anchors.leftMargin: root._margin
        width: _insertHintLabel.width + root._margin * 2
        height: _insertHintLabel.height + root._margin * 2
        radius: root._margin
        color: _palette.window
        z: 2
        OBKLabel {
            id: _insertHintLabel
            x: root._margin
            y: root._margin
            width: Math.min(implicitWidth, ScreenTools.defaultFontPixelWidth * 28)
            wrapMode: Text.WordWrap
            text: root._insertHint
        }
    }

    PlanViewRightPanel {
        id: _rightPanel
        objectName: "planRightPanel"
        anchors.top: _layerSwitcher.visible ? _layerSwitcher.bottom : _toolBar.bottom
        anchors.right: parent.right
        anchors.bottom: _statusStrip.visible ? _statusStrip.top : parent.bottom
        anchors.margins: root._margin
        maxWidth: root.width / 3
        planView: root
        z: 2
    }

    // The editing layer's icon; a click offers the other two beside it for a while.
    Row {
        id: _layerSwitcher
        objectName: "planLayerSwitcher"
        anchors.top: _toolBar.bottom
        anchors.right: parent.right
        anchors.margins: root._margin
        spacing: root._margin / 2
        visible: !_planMasterController.showCreateFromTemplate
        layoutDirection: Qt.RightToLeft
        z: 2

        property bool expanded: false
        function collapse() { expanded = false }

        Timer {
            id: _collapseTimer
            interval: 5000
            onTriggered: _layerSwitcher.expanded = false
        }

        OBKButton {
            objectName: "planLayerSwitcher_current"
            iconSource: PlanEditLayers.entry(root.editingLayer).icon
            text: ""
            onClicked: {
                _layerSwitcher.expanded = !_layerSwitcher.expanded
                if (_layerSwitcher.expanded) {
                    _collapseTimer.restart()
                }
            }
        }
        Repeater {
            model: PlanEditLayers.layers
            OBKButton {
                required property var modelData
                objectName: "planLayerSwitcher_" + modelData.nodeType
                visible: _layerSwitcher.expanded && modelData.layer !== root.editingLayer
                iconSource: modelData.icon
                text: modelData.name
                onClicked: {
                    _layerSwitcher.expanded = false
                    root.selectLayer(modelData.layer)
                }
            }
        }
    }

    MapScale {
        objectName: "planViewMapScale"
        map: _editorMap
        anchors.left: parent.left
        anchors.bottom: _statusStrip.visible ? _statusStrip.top : parent.bottom
        anchors.margins: root._margin
        z: 2
        visible: y >= _editorMap.y + _editorMap.tilesUnavailableNoticeBottom + _padding
    }

    // Terrain profile or statistics of the mission.
    Rectangle {
        id: _statusStrip
        objectName: "planStatusStrip"
        visible: root.statusStripShown
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        // On whole pixels, for the terrain chart in it: a chart's picture is placed pixel for
        // pixel, and at a fraction of a pixel rows of it go missing.
        anchors.margins: Math.round(root._margin)
        // Open, as tall as the statistics need: at 1280 x 720 their last row ran off the window's
        // bottom. Folded, one row with the button that opens it: open, the strip took a fifth of a
        // 1280 x 720 window's map. It starts folded where open it would take more than a fifth of
        // the page, until the operator opens or folds it.
        readonly property real _openHeight: Math.ceil(Math.max(ScreenTools.defaultFontPixelHeight * 7,
                                                               _missionStats.implicitHeight + root._margin * 2,
                                                               _statusButtons.implicitHeight + root._margin * 2))
        property var _foldChosen: undefined
        readonly property bool folded: _foldChosen !== undefined ? _foldChosen : _openHeight > root.height / 5
        height: visible ? (folded ? Math.ceil(_unfoldButton.implicitHeight + root._margin * 2) : _openHeight) : 0
        color: _palette.window
        radius: root._margin
        z: 2

        property bool showTerrain: true

        Rectangle {
            anchors.fill: parent
            anchors.topMargin: parent.radius
            anchors.bottomMargin: parent.radius
            color: parent.color
            antialiasing: false
        }

        DeadMouseArea { anchors.fill: parent }

        OBKButton {
            id: _unfoldButton
            objectName: "planStatus_unfold"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: root._margin
            visible: _statusStrip.folded
            text: "\u25B4 " + (_statusStrip.showTerrain ? qsTr("Terrain") : qsTr("Stats"))
            onClicked: _statusStrip._foldChosen = false
        }

        Column {
            id: _statusButtons
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: root._margin
            spacing: root._margin / 2
            visible: !_statusStrip.folded
            OBKButton {
                objectName: "planStatus_terrain"
                text: qsTr("Terrain")
                checkable: true
                checked: _statusStrip.showTerrain
                // A click toggles a checkable button and drops the binding: a second click on the
                // strip shown left neither button checked.
                onClicked: {
                    checked = Qt.binding(() => _statusStrip.showTerrain)
                    _statusStrip.showTerrain = true
                }
            }
            OBKButton {
                objectName: "planStatus_stats"
                text: qsTr("Stats")
                checkable: true
                checked: !_statusStrip.showTerrain
                onClicked: {
                    checked = Qt.binding(() => !_statusStrip.showTerrain)
                    _statusStrip.showTerrain = false
                }
            }
            Row {
                spacing: root._margin / 2
                OBKButton {
                    objectName: "planStatus_hide"
                    text: qsTr("Hide")
                    onClicked: root._planViewSettings.showMissionItemStatus.rawValue = false
                }
                OBKButton {
                    objectName: "planStatus_fold"
                    text: "\u25BE"
                    onClicked: _statusStrip._foldChosen = true
                }
            }
        }

        TerrainStatus {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.margins: Math.round(root._margin)
            anchors.leftMargin: Math.ceil(_statusButtons.x + _statusButtons.width) + Math.round(root._margin)
            visible: _statusStrip.showTerrain && !_statusStrip.folded
            missionController: root.missionController
            held: root._draggedVisual !== null
        }
        MissionStats {
            id: _missionStats
            objectName: "planMissionStats"
            anchors.left: _statusButtons.right
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.margins: root._margin
            visible: !_statusStrip.showTerrain && !_statusStrip.folded
            missionController: root.missionController
        }
    }

    OBKFileDialog {
        id: _fileDialog
        objectName: "planFileDialog"
        folder: Orbisk.settingsManager.appSettings.missionSavePath
        property bool _kml: false

        function openSave(title, filters, kml) {
            _kml = kml
            _fileDialog.title = title
            _fileDialog.nameFilters = filters
            _fileDialog.defaultSuffix = kml ? _planMasterController.kmlFileExtension : _planMasterController.fileExtension
            _fileDialog.openForSave()
        }
        function openLoad(title, filters) {
            _fileDialog.title = title
            _fileDialog.nameFilters = filters
            _fileDialog.openForLoad()
        }

        onAcceptedForSave: (file) => {
            if (_kml) {
                _planMasterController.saveToKml(file)
                close()
            } else if (_planMasterController.saveToFile(file)) {
                close()
            }
        }
        onAcceptedForLoad: (file) => {
            root.loadFromFile(file)
            close()
        }
    }

    Component {
        id: _vehicleChangeComponent
        OBKPopupDialog {
            id: _vehicleChangeDialog
            objectName: "planVehicleChangeDialog"
            property string text
            property string firstText
            property string secondText
            buttons: Dialog.NoButton
            Column {
                spacing: root._margin
                OBKLabel {
                    width: ScreenTools.defaultFontPixelWidth * 50
                    wrapMode: Text.WordWrap
                    text: _vehicleChangeDialog.text
                    visible: text !== ""
                }
                OBKButton {
                    objectName: "planVehicleChange_load"
                    text: _vehicleChangeDialog.firstText
                    onClicked: {
                        _planMasterController.showPlanFromManagerVehicle()
                        _vehicleChangeDialog.close()
                    }
                }
                OBKButton {
                    objectName: "planVehicleChange_keep"
                    text: _vehicleChangeDialog.secondText
                    onClicked: _vehicleChangeDialog.close()
                }
            }
        }
    }
}
