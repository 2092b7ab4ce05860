import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtPositioning

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FlightMap
import Orbisk.FlyView
import Orbisk.Map
import Orbisk.Viewer3D

// The view an operator flies from: the map (or the video) filling it, the other one small in a
// corner, the tool strip at the left, the guided bar at the top, the telemetry bar and the
// instruments at the bottom. Every guided action passes through `guidedController`, which asks
// for a confirmation before the vehicle hears of it.
Item {
    id: root

    // The active vehicle's plan, shown on the map and started from the tool strip.
    readonly property alias planController: _planController
    readonly property alias guidedController: _guidedController
    // The tool strip's buttons; other modules add theirs with addToolStripAction.
    readonly property alias toolStripActionList: _toolStripActions
    readonly property alias map: _map

    readonly property var _activeVehicle: Orbisk.multiVehicleManager.activeVehicle ?? null
    readonly property var _options: Orbisk.corePlugin ? Orbisk.corePlugin.options : null
    readonly property var _flyViewOptions: _options ? _options.flyView : null
    readonly property var _appSettings: Orbisk.settingsManager.appSettings
    readonly property bool _hasVideo: Orbisk.videoManager ? Orbisk.videoManager.hasVideo : false
    readonly property real _margin: ScreenTools.defaultFontPixelWidth
    readonly property bool _view3D: OBKViewer3DManager.displayMode === OBKViewer3DManager.View3D
    readonly property var _currentCamera: _activeVehicle && _activeVehicle.cameraManager
                                          ? _activeVehicle.cameraManager.currentCameraInstance : null

    // Map layers of other modules (traffic, cameras).
    function addMapLayer(component) {
        _map.addLayer(component)
    }

    // Appends a ToolStripAction to the strip, below the view's own buttons.
    function addToolStripAction(action) {
        const actions = []
        for (let i = 0; i < _toolStripActions.model.length; i++) {
            actions.push(_toolStripActions.model[i])
        }
        actions.push(action)
        _toolStripActions.model = actions
        // The list does not signal its changes: the strip takes it again.
        _toolStrip.model = null
        _toolStrip.model = _toolStripActions
    }

    // The critical-message popup asks for the rest of the messages.
    function dropMainStatusIndicatorTool() {
        if (typeof mainWindow.dropMainStatusIndicator === "function") {
            mainWindow.dropMainStatusIndicator()
        }
    }

    function showPreFlightChecklist() {
        _checklistPopup.open()
    }

    OBKPalette { id: _palette; colorGroupEnabled: true }

    PlanMasterController {
        id: _planController
        objectName: "flyViewPlanController"
        flyView: true
        Component.onCompleted: start()
    }

    GuidedActionsController {
        id: _guidedController
        vehicle: root._activeVehicle
        orbitAllowed: root._flyViewOptions ? root._flyViewOptions.guidedBarShowOrbit : true
        roiAllowed: root._flyViewOptions ? root._flyViewOptions.guidedBarShowROI : true
        emergencyStopAllowed: root._flyViewOptions ? root._flyViewOptions.guidedBarShowEmergencyStop : true
    }

    Connections {
        target: mainWindow
        function onArmVehicleRequest() { _guidedController.request(GuidedActionsController.ActionArm) }
        function onForceArmVehicleRequest() { _guidedController.request(GuidedActionsController.ActionForceArm) }
        function onDisarmVehicleRequest() { _guidedController.request(GuidedActionsController.ActionDisarm) }
        function onVtolTransitionToFwdFlightRequest() {
            _guidedController.request(GuidedActionsController.ActionVtolTransitionToFwdFlight)
        }
        function onVtolTransitionToMRFlightRequest() {
            _guidedController.request(GuidedActionsController.ActionVtolTransitionToMRFlight)
        }
        function onShowPreFlightChecklistIfNeeded() {
            if (root._appSettings.useChecklist.rawValue) {
                root.showPreFlightChecklist()
            }
        }
    }

    // ---- Map and video: one fills the view, the other sits in the picture-in-picture frame ----

    Item {
        id: _mapHolder
        objectName: "flyViewMapHolder"
        anchors.fill: parent
        property alias pipState: _mapPipState

        FlyViewMap {
            id: _map
            anchors.fill: parent
            planMasterController: root.planController
            pendingGotoCoordinate: _guidedController.pendingAction === GuidedActionsController.ActionGotoLocation
                                   ? _guidedController.pendingCoordinate : QtPositioning.coordinate()
            gotoTargetCoordinate: _guidedController.gotoTarget
            pendingOrbitCenter: _guidedController.pendingAction === GuidedActionsController.ActionOrbit
                                ? _guidedController.pendingCoordinate : QtPositioning.coordinate()
            pendingOrbitRadius: _guidedController.pendingAction === GuidedActionsController.ActionOrbit
                                ? _guidedController.orbitRadius : 0
            pendingRoiCoordinate: _guidedController.pendingAction === GuidedActionsController.ActionROI
                                  ? _guidedController.pendingCoordinate : QtPositioning.coordinate()
            onMapClickedAt: (coordinate) => _mapClickMenu.openAt(coordinate)
            // Over the full-size map the picture-in-picture frame hid the scale bar: the bar sits above it.
            scaleBottomInset: _pipView.visible && _mapPipState.state === _mapPipState.fullState
                              ? _pipView.height + root._margin : 0
        }

        PipState {
            id: _mapPipState
            pipView: _pipView
            isDark: _map.isSatelliteMap
        }
    }

    Item {
        id: _videoHolder
        objectName: "flyViewVideoHolder"
        anchors.fill: parent
        visible: root._hasVideo
        property alias pipState: _videoPipState

        // Always there, so the receivers find their outputs as soon as a stream is chosen.
        FlightDisplayViewVideo {
            anchors.fill: parent
        }

        // Tracking by click or drag on the video, while the camera's tracking is switched on.
        OnScreenCameraTrackingController {
            anchors.fill: parent
            camera: root._currentCamera
            visible: root._currentCamera ? root._currentCamera.hasTracking : false
        }

        PipState {
            id: _videoPipState
            pipView: _pipView
            isDark: true
        }
    }

    PipView {
        id: _pipView
        objectName: "flyViewPipView"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: root._margin
        item1: _mapHolder
        item2: root._hasVideo ? _videoHolder : null
        item1IsFullSettingsKey: "MainFlyWindowIsMap"
        show: root._hasVideo
        // Constant: the views take their depth from it.
        z: 10
    }

    // ---- 3D view: over the map while shown; kept loaded afterwards when the settings ask for it ----

    Loader {
        id: _viewer3DLoader
        objectName: "flyViewViewer3DLoader"
        anchors.fill: parent
        z: _pipView.z + 0.5
        visible: root._view3D
        active: root._view3D || (_keepAlive && _loadedOnce)
        source: "qrc:/qml/Orbisk/Viewer3D/Viewer3DModel.qml"

        readonly property bool _keepAlive: Orbisk.settingsManager.viewer3DSettings.keepSceneAlive.rawValue
        property bool _loadedOnce: false
        onLoaded: _loadedOnce = true
    }

    // ---- Tool strip ----

    ToolStripActionList {
        id: _toolStripActions

        model: [
            ToolStripAction {
                objectName: "flyViewAction_takeoff"
                text: qsTr("Takeoff")
                iconSource: "/res/takeoff.svg"
                visible: _guidedController.showTakeoff
                onTriggered: _guidedController.request(GuidedActionsController.ActionTakeoff)
            },
            ToolStripAction {
                objectName: "flyViewAction_land"
                text: qsTr("Land")
                iconSource: "/res/land.svg"
                visible: _guidedController.showLand
                onTriggered: _guidedController.request(GuidedActionsController.ActionLand)
            },
            ToolStripAction {
                objectName: "flyViewAction_rtl"
                text: qsTr("Return")
                iconSource: "/res/rtl.svg"
                visible: _guidedController.showRTL
                onTriggered: _guidedController.request(GuidedActionsController.ActionRTL)
            },
            ToolStripAction {
                objectName: "flyViewAction_pause"
                text: qsTr("Pause")
                iconSource: "/res/pause.svg"
                visible: _guidedController.showPause
                onTriggered: _guidedController.request(GuidedActionsController.ActionPause)
            },
            ToolStripAction {
                objectName: "flyViewAction_changeAltitude"
                text: qsTr("Altitude")
                iconSource: "/res/altitude.svg"
                visible: _guidedController.showChangeAltitude
                onTriggered: _guidedController.request(GuidedActionsController.ActionChangeAltitude)
            },
            ToolStripAction {
                objectName: "flyViewAction_startMission"
                text: qsTr("Mission")
                iconSource: "/res/Play.svg"
                visible: _guidedController.showStartMission
                onTriggered: _guidedController.request(GuidedActionsController.ActionStartMission)
            },
            ToolStripAction {
                objectName: "flyViewAction_actions"
                text: qsTr("Actions")
                iconSource: "/qmlimages/Gears.svg"
                visible: !!root._activeVehicle && _mavlinkActions.actions.count > 0
                dropPanelComponent: _mavlinkActionsPanel
            },
            ToolStripAction {
                objectName: "flyViewAction_checklist"
                text: qsTr("Checklist")
                iconSource: "/res/checklist.svg"
                visible: root._appSettings.useChecklist.rawValue
                onTriggered: root.showPreFlightChecklist()
            },
            ToolStripAction {
                objectName: "flyViewAction_vehicles"
                text: qsTr("Vehicles")
                iconSource: "/qmlimages/Vehicles.svg"
                visible: Orbisk.multiVehicleManager.vehicles.count > 1
                         && (root._flyViewOptions ? root._flyViewOptions.showMultiVehicleList : true)
                dropPanelComponent: _vehicleListPanel
            },
            Viewer3DShowAction { }
        ]
    }

    ToolStrip {
        id: _toolStrip
        objectName: "flyViewToolStrip"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: root._margin
        maxHeight: _telemetryBarPanel.y - anchors.topMargin - root._margin
        model: _toolStripActions
        z: _pipView.z + 1
    }

    Viewer3DScaleBar {
        objectName: "flyViewViewer3DScaleBar"
        anchors.left: _toolStrip.right
        anchors.top: _toolStrip.top
        anchors.leftMargin: root._margin
        visible: root._view3D && _viewer3DLoader.status === Loader.Ready
        controller: _viewer3DLoader.item ? _viewer3DLoader.item.cameraController : null
        z: _toolStrip.z
    }

    MavlinkActionManager {
        id: _mavlinkActions
        actionFileNameFact: Orbisk.settingsManager.mavlinkActionsSettings.flyViewActionsFile
    }

    Component {
        id: _mavlinkActionsPanel
        ColumnLayout {
            spacing: ScreenTools.defaultFontPixelHeight / 4
            Repeater {
                model: _mavlinkActions.actions
                OBKButton {
                    Layout.fillWidth: true
                    text: object.label
                    onClicked: {
                        object.sendTo(root._activeVehicle)
                        _toolStrip._dropPanel.hide()
                    }
                }
            }
        }
    }

    // A crowd of vehicles scrolls within the height the view leaves the panel.
    Component {
        id: _vehicleListPanel
        ListView {
            objectName: "flyViewVehicleList"
            implicitWidth: ScreenTools.defaultFontPixelWidth * 14
            implicitHeight: Math.min(contentHeight, root.height - root._margin * 4)
            spacing: ScreenTools.defaultFontPixelHeight / 4
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: Orbisk.multiVehicleManager.vehicles
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: OBKButton {
                required property var object
                width: ListView.view.width
                objectName: "flyViewVehicleListEntry_" + object.id
                text: qsTr("Vehicle %1").arg(object.id)
                checkable: true
                checked: object === root._activeVehicle
                onClicked: {
                    Orbisk.multiVehicleManager.activeVehicle = object
                    _toolStrip._dropPanel.hide()
                }
            }
        }
    }

    // ---- Map click: the guided actions at a point ----

    Popup {
        id: _mapClickMenu
        objectName: "flyViewMapClickMenu"
        padding: root._margin / 2
        z: 1000

        property var coordinate: QtPositioning.coordinate()

        function openAt(coordinate) {
            if (!_guidedController.showGotoLocation && !_guidedController.showOrbit && !_guidedController.showROI) {
                return
            }
            _mapClickMenu.coordinate = coordinate
            const point = _map.fromCoordinate(coordinate, false)
            const inView = _map.mapToItem(root, point.x, point.y)
            x = Math.min(inView.x, root.width - width)
            y = Math.min(inView.y, root.height - height)
            open()
        }

        function _choose(action) {
            close()
            _guidedController.request(action, _mapClickMenu.coordinate)
        }

        background: Rectangle {
            color: _palette.window
            border.color: _palette.groupBorder
            radius: root._margin / 2
        }

        contentItem: ColumnLayout {
            spacing: root._margin / 2
            OBKButton {
                objectName: "flyViewMapClick_goto"
                Layout.fillWidth: true
                text: qsTr("Go to location")
                visible: _guidedController.showGotoLocation
                onClicked: _mapClickMenu._choose(GuidedActionsController.ActionGotoLocation)
            }
            OBKButton {
                objectName: "flyViewMapClick_orbit"
                Layout.fillWidth: true
                text: qsTr("Orbit at location")
                visible: _guidedController.showOrbit
                onClicked: _mapClickMenu._choose(GuidedActionsController.ActionOrbit)
            }
            OBKButton {
                objectName: "flyViewMapClick_roi"
                Layout.fillWidth: true
                text: qsTr("ROI at location")
                visible: _guidedController.showROI
                onClicked: _mapClickMenu._choose(GuidedActionsController.ActionROI)
            }
        }
    }

    // ---- Guided bar: the waiting action, its values and the confirmation ----

    GuidedActionConfirm {
        id: _guidedBar
        objectName: "flyViewGuidedBar"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: root._margin
        controller: _guidedController
        z: _toolStrip.z + 1
    }

    // ---- Video notice: it asks nothing, so it sits beside the controls and never in front of them ----

    Rectangle {
        id: _videoNotice
        objectName: "videoNotice"
        readonly property string _text: Orbisk.videoManager ? Orbisk.videoManager.notice : ""
        visible: _text !== ""
        // Over the telemetry bar, between the picture-in-picture frame and the instruments: the
        // top of the view holds the guided bar and the map's own notices.
        anchors.bottom: _telemetryBarPanel.top
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: root._margin
        readonly property real _leftClear: parent.width / 2 - (_pipView.visible ? _pipView.x + _pipView.width : 0) - root._margin
        readonly property real _rightClear: (_instrumentPanel.visible ? _instrumentPanel.x : parent.width) - parent.width / 2 - root._margin
        width: Math.min(2 * Math.min(_leftClear, _rightClear), ScreenTools.defaultFontPixelWidth * 80)
        height: _videoNoticeRow.implicitHeight + ScreenTools.defaultFontPixelHeight
        radius: ScreenTools.defaultFontPixelWidth / 2
        color: _palette.alertBackground
        border.width: 1
        border.color: _palette.alertBorder
        z: _toolStrip.z + 1

        RowLayout {
            id: _videoNoticeRow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: ScreenTools.defaultFontPixelWidth
            anchors.rightMargin: ScreenTools.defaultFontPixelWidth
            spacing: ScreenTools.defaultFontPixelWidth

            OBKLabel {
                objectName: "videoNoticeText"
                Layout.fillWidth: true
                text: _videoNotice._text
                wrapMode: Text.Wrap
                color: _palette.alertText
            }
            OBKButton {
                objectName: "videoNoticeDismiss"
                text: qsTr("Dismiss")
                onClicked: Orbisk.videoManager.dismissNotice()
            }
        }
    }

    // ---- Telemetry and instruments ----

    // The telemetry bar follows the active vehicle; a right click or a long press unlocks its editing.
    Rectangle {
        id: _telemetryBarPanel
        objectName: "telemetryBarPanel"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: ScreenTools.defaultFontPixelHeight / 2
        width: _telemetryBar.width + ScreenTools.defaultFontPixelWidth * 2
        height: _telemetryBar.height + ScreenTools.defaultFontPixelHeight / 2
        radius: ScreenTools.defaultFontPixelWidth / 2
        color: Qt.rgba(_palette.window.r, _palette.window.g, _palette.window.b, 0.75)
        z: _pipView.z + 1

        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: _telemetryBar.settingsUnlocked = true
        }
        TapHandler {
            onLongPressed: _telemetryBar.settingsUnlocked = true
        }

        HorizontalFactValueGrid {
            id: _telemetryBar
            objectName: "telemetryBar"
            anchors.centerIn: parent
            settingsGroup: telemetryBarSettingsGroup
            specificVehicleForCard: null
        }
    }

    PhotoVideoControl {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.rightMargin: root._margin
        z: _pipView.z + 1
    }

    // Where the active vehicle took its photos.
    Component {
        id: _cameraTriggerLayer
        MapItemView {
            objectName: "flyViewCameraTriggers"
            model: root._activeVehicle ? root._activeVehicle.cameraTriggerPoints : null
            delegate: CameraTriggerIndicator {
                coordinate: model.object ? model.object.coordinate : QtPositioning.coordinate()
            }
        }
    }
    Component.onCompleted: {
        addMapLayer(_cameraTriggerLayer)
        addMapLayer(_adsbLayer)
    }

    // Nearby aircraft from ADS-B.
    Component {
        id: _adsbLayer
        MapItemView {
            objectName: "flyViewAdsbVehicles"
            model: Orbisk.adsbVehicleManager ? Orbisk.adsbVehicleManager.adsbVehicles : null
            delegate: ADSBVehicleMapItem {
                readonly property var aircraft: model.object
                objectName: aircraft ? "flyViewAdsbVehicle_" + aircraft.icaoAddress : ""
                z: 6
                map: root.map
                coordinate: aircraft ? aircraft.coordinate : QtPositioning.coordinate()
                altitude: aircraft ? aircraft.altitude : NaN
                callsign: aircraft ? aircraft.callsign : ""
                heading: aircraft ? aircraft.heading : NaN
                alert: aircraft ? aircraft.alert : false
                size: ScreenTools.defaultFontPixelHeight * 2.5
            }
        }
    }

    FlyViewInstrumentPanel {
        id: _instrumentPanel
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: root._margin
        visible: root._flyViewOptions ? root._flyViewOptions.showInstrumentPanel : true
        z: _pipView.z + 1
    }

    // ---- Virtual joystick ----

    Item {
        id: _virtualJoystick
        objectName: "flyViewVirtualJoystick"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: _telemetryBarPanel.top
        anchors.margins: root._margin
        height: Math.min(root.height / 3, ScreenTools.defaultFontPixelHeight * 14)
        visible: !!root._activeVehicle && root._appSettings.virtualJoystick.rawValue
        z: _pipView.z + 1

        // Where a touch may start: the thumb pads read these from their parent.
        readonly property real uiTotalWidth: width
        readonly property real uiRealX: 0

        JoystickThumbPad {
            id: _leftStick
            objectName: "flyViewLeftThumbPad"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            width: parent.height
            height: parent.height
            yAxisPositiveRangeOnly: true
            yAxisReCenter: false
        }

        JoystickThumbPad {
            id: _rightStick
            objectName: "flyViewRightThumbPad"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            width: parent.height
            height: parent.height
            yAxisReCenter: true
        }

        // Sticks: left is yaw and thrust, right is roll and pitch; sent at a steady rate, as a
        // radio would, so the vehicle does not fall back to its lost-signal behaviour.
        Timer {
            interval: 40
            repeat: true
            running: _virtualJoystick.visible
            onTriggered: {
                if (root._activeVehicle) {
                    root._activeVehicle.virtualTabletJoystickValue(_rightStick.xAxis, -_rightStick.yAxis,
                                                                   _leftStick.xAxis, _leftStick.yAxis)
                }
            }
        }
    }

    // ---- Pre-flight checklist ----

    Popup {
        id: _checklistPopup
        objectName: "flyViewChecklistPopup"
        anchors.centerIn: parent
        modal: true
        padding: root._margin
        width: Math.min(root.width * 0.9, _checklistLoader.implicitWidth + padding * 2)
        height: Math.min(root.height * 0.9, _checklistLoader.implicitHeight + padding * 2)

        background: Rectangle { color: _palette.window; radius: root._margin / 2 }

        // Loaded by address, so an edition can put a checklist of its own there.
        Loader {
            id: _checklistLoader
            anchors.fill: parent
            active: _checklistPopup.opened
            source: root._options ? root._options.preFlightChecklistUrl : ""
        }
    }
}
