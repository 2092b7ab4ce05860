import QtQuick
import QtPositioning
import OBK
import Orbisk.Controls
import Orbisk.Map

// The map of every map page: map type from the settings, centring once on the ground station or
// the vehicle, pan, zoom and clicks from mouse, wheel and touch, the ground station's symbol.
// Pages add their items on top.
Map {
    id: _map

    property string mapName: "defaultMap"
    readonly property bool isSatelliteMap: activeMapType ? (activeMapType.name.indexOf("Satellite") > -1
                                                            || activeMapType.name.indexOf("Hybrid") > -1) : false

    readonly property var _positionManager: Orbisk.obkPositionManger ?? null
    property var gcsPosition: _positionManager ? _positionManager.gcsPosition : QtPositioning.coordinate()
    property real gcsHeading: _positionManager ? _positionManager.gcsHeading : NaN
    readonly property var _activeVehicle: Orbisk.multiVehicleManager.activeVehicle ?? null
    property var activeVehicleCoordinate: _activeVehicle ? _activeVehicle.coordinate : QtPositioning.coordinate()

    property bool allowGCSLocationCenter: false
    property bool allowVehicleLocationCenter: false
    property bool firstGCSPositionReceived: false
    property bool firstVehiclePositionReceived: false
    property bool planView: false
    property bool pinchZoomDisabledByVirtualJoysticks: false

    readonly property var _flightMapSettings: Orbisk.settingsManager.flightMapSettings
    readonly property real _initialZoom: Orbisk.flightMapInitialZoom ?? 17

    signal mapPanStart
    signal mapPanStop
    signal mapClicked(var position)
    signal mapRightClicked(var position)
    signal mapPressAndHold(var position)

    opacity: 0.99

    function updateActiveMapType() {
        const fullName = _flightMapSettings.mapProvider.rawValue + " " + _flightMapSettings.mapType.rawValue
        for (let i = 0; i < supportedMapTypes.length; ++i) {
            if (supportedMapTypes[i].name === fullName) {
                activeMapType = supportedMapTypes[i]
                return
            }
        }
    }

    function _centerOnVehicleOnce() {
        if (!firstVehiclePositionReceived && allowVehicleLocationCenter && activeVehicleCoordinate
                && activeVehicleCoordinate.isValid && !_beforeOrigin(activeVehicleCoordinate)) {
            firstVehiclePositionReceived = true
            center = activeVehicleCoordinate
            zoomLevel = _initialZoom
            _shareView()
        }
    }

    // A vehicle whose position estimate has no origin yet tells a place a few metres from 0, 0
    // (an ArduPilot plane's first start): centring there once left the map at sea, half a world
    // away, when the vehicle told its place a moment later.
    function _beforeOrigin(coordinate) {
        return coordinate.distanceTo(QtPositioning.coordinate(0, 0)) < 1000
    }

    // Shared with the other maps: a map hidden now (the Fly view's behind another view) takes
    // the shared view when it is shown, which on a first start was still the whole world at 0, 0.
    function _shareView() {
        Orbisk.flightMapPosition = center
        Orbisk.flightMapZoom = zoomLevel
    }

    function _centerOnGcsOnce() {
        if (gcsPosition && gcsPosition.isValid && allowGCSLocationCenter && !firstGCSPositionReceived
                && !firstVehiclePositionReceived) {
            firstGCSPositionReceived = true
            const vehicleKnown = activeVehicleCoordinate && activeVehicleCoordinate.isValid
            if (Orbisk.settingsManager.flyViewSettings.keepMapCenteredOnVehicle.rawValue || !vehicleKnown) {
                center = gcsPosition
            }
        }
    }

    // The same region can be set again after the operator moved the map.
    function setVisibleRegion(region) {
        visibleRegion = QtPositioning.rectangle(QtPositioning.coordinate(0, 0), QtPositioning.coordinate(0, 0))
        visibleRegion = region
        if (zoomLevel > 20) {
            zoomLevel = 20
        }
    }

    function centerToSpecifiedLocation() {
        const dialog = _positionDialog.createObject(_map, { coordinate: _map.center })
        dialog.coordinateChanged.connect(() => { _map.center = dialog.coordinate })
        dialog.open()
    }

    Component.onCompleted: {
        updateActiveMapType()
        _centerOnVehicleOnce()
    }
    onActiveVehicleCoordinateChanged: _centerOnVehicleOnce()
    onGcsPositionChanged: _centerOnGcsOnce()

    Connections {
        target: _map._flightMapSettings.mapProvider
        function onRawValueChanged() { _map.updateActiveMapType() }
    }
    Connections {
        target: _map._flightMapSettings.mapType
        function onRawValueChanged() { _map.updateActiveMapType() }
    }

    Component {
        id: _positionDialog
        EditPositionDialog { }
    }

    MouseArea {
        id: _input
        objectName: "flightMapInput"
        // No cursor of its own, nor on any mouse area on the map (the arrow shows all the
        // same): each pointer move searches the children of an item that holds one, and
        // a plan puts thousands of items on the map.
        cursorShape: undefined
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        preventStealing: true

        property point _last
        property point _pressedAt
        property bool _dragging: false
        property bool _held: false

        function _panTo(x, y) {
            const dx = _last.x - x
            const dy = _last.y - y
            if (Math.abs(dx) >= 1 || Math.abs(dy) >= 1) {
                _map.pan(dx, dy)
                _last = Qt.point(x, y)
            }
        }

        onPressed: (mouse) => {
            if (mouse.button === Qt.RightButton) {
                _map.mapRightClicked(Qt.point(mouse.x, mouse.y))
                mouse.accepted = false
                return
            }
            _pressedAt = Qt.point(mouse.x, mouse.y)
            _last = _pressedAt
            _dragging = false
            _held = false
            _holdTimer.restart()
        }
        onPositionChanged: (mouse) => {
            if (!_dragging) {
                const threshold = Qt.styleHints.startDragDistance
                if (Math.abs(mouse.x - _pressedAt.x) < threshold && Math.abs(mouse.y - _pressedAt.y) < threshold) {
                    return
                }
                _dragging = true
                _holdTimer.stop()
                _map.mapPanStart()
            }
            _panTo(mouse.x, mouse.y)
        }
        onReleased: (mouse) => {
            _holdTimer.stop()
            if (mouse.button !== Qt.LeftButton) {
                return
            }
            if (_dragging) {
                const dx = _last.x - mouse.x
                const dy = _last.y - mouse.y
                if (dx !== 0 || dy !== 0) {
                    _map.pan(dx, dy)
                }
                _dragging = false
                _map.mapPanStop()
            } else if (!_held) {
                _map.mapClicked(Qt.point(mouse.x, mouse.y))
            }
        }
        onCanceled: {
            _holdTimer.stop()
            if (_dragging) {
                _dragging = false
                _map.mapPanStop()
            }
        }
        onWheel: (wheel) => {
            _map.zoomAround(Math.max(0, _map.zoomLevel + wheel.angleDelta.y / 120), Qt.point(wheel.x, wheel.y))
        }

        Timer {
            id: _holdTimer
            interval: 600
            onTriggered: {
                if (_input.pressed && !_input._dragging) {
                    _input._held = true
                    _map.mapPressAndHold(_input._pressedAt)
                }
            }
        }
    }

    PinchHandler {
        id: _pinch
        target: null
        enabled: !_map.pinchZoomDisabledByVirtualJoysticks
        property real _startZoom
        property var _startCoordinate
        property point _startPoint
        onActiveChanged: {
            if (active) {
                _startZoom = _map.zoomLevel
                _startPoint = centroid.position
                _startCoordinate = _map.toCoordinate(_startPoint, false)
            }
        }
        onActiveScaleChanged: {
            if (!active) {
                return
            }
            _map.zoomLevel = Math.max(0, _startZoom + Math.log2(activeScale))
            const now = _map.fromCoordinate(_startCoordinate, false)
            _map.pan(now.x - _startPoint.x, now.y - _startPoint.y)
        }
    }

    // Where the offline notice ends, for the page's own overlays to keep clear of it (0 while it is hidden).
    readonly property real tilesUnavailableNoticeBottom: _notice.visible ? _notice.y + _notice.height : 0

    // Said once here rather than once per failed tile. A small map (the picture-in-picture frame)
    // has it near its top and wrapped to its width: four lines down it lay on the scale at the
    // bottom and ran past the frame's sides.
    Rectangle {
        id: _notice
        objectName: "mapTilesUnavailableNotice"
        visible: _map.tilesUnavailable
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: Math.min(_line * 4, Math.max(0, parent.height / 4 - height / 2))
        width: Math.min(_noticeText.implicitWidth + _line * 2, parent.width)
        height: _noticeText.height + _line * 0.8
        radius: _line * 0.45
        color: Qt.rgba(0, 0, 0, 0.65)

        readonly property real _line: ScreenTools.defaultFontPixelHeight

        OBKLabel {
            id: _noticeText
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - parent._line)
            color: "white"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTr("Map tiles unavailable (offline)")
        }
    }

    MapQuickItem {
        objectName: "flightMapGcsSymbol"
        visible: !_map.planView && _map.gcsPosition && _map.gcsPosition.isValid && !isNaN(_at.x)
        coordinate: _map.gcsPosition
        anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
        sourceItem: Image {
            width: 32
            height: 32
            sourceSize: Qt.size(64, 64)
            source: isNaN(_map.gcsHeading) ? "/res/OBKLogoFull.svg" : "/res/OBKLogoArrow.svg"
            rotation: isNaN(_map.gcsHeading) ? 0 : _map.gcsHeading
        }
    }
}
