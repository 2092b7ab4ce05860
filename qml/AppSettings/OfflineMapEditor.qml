import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FlightMap

// A new offline set: the visible map area over a zoom range, its estimate, and
// a name; Download creates the set and starts fetching it.
OBKPopupDialog {
    id: root

    readonly property var _manager: Orbisk.mapEngineManager
    readonly property var _offline: Orbisk.settingsManager.offlineMapsSettings
    readonly property var _flightMap: Orbisk.settingsManager.flightMapSettings
    property string mapType: _flightMap.mapProvider.rawValue + " " + _flightMap.mapType.rawValue
    // Bumped when the set list changes, so that the name checks run again.
    property int _setsRevision: 0
    // The sliders keep each other in order only once both hold their stored values.
    property bool _ready: false
    readonly property bool _tooManyTiles: _manager.tileCount > _offline.maxTilesForDownload.rawValue
    readonly property bool _nameTaken: _setsRevision >= 0 && _manager.findName(_nameField.text)

    title: qsTr("Add New Set")
    buttons: Dialog.Cancel

    function _updateEstimate() {
        if (_map.width <= 0 || _map.height <= 0) {
            return
        }
        const topLeft = _map.toCoordinate(Qt.point(0, 0), false)
        const bottomRight = _map.toCoordinate(Qt.point(_map.width, _map.height), false)
        _manager.updateForCurrentView(topLeft.longitude, topLeft.latitude, bottomRight.longitude, bottomRight.latitude,
                                      _minZoom.value, _maxZoom.value, mapType)
    }

    function _showMapType() {
        for (let i = 0; i < _map.supportedMapTypes.length; ++i) {
            if (_map.supportedMapTypes[i].name === mapType) {
                _map.activeMapType = _map.supportedMapTypes[i]
                return
            }
        }
    }

    Component.onCompleted: _ready = true

    onMapTypeChanged: {
        _showMapType()
        Qt.callLater(_updateEstimate)
    }

    Connections {
        target: root._manager
        function onTileSetsChanged() {
            root._setsRevision++
            _nameField.text = root._manager.getUniqueName()
        }
        function onFetchElevationChanged() { Qt.callLater(root._updateEstimate) }
    }

    ColumnLayout {
        objectName: "offlineEditorContent"
        width: root.maxContentAvailableWidth
        spacing: ScreenTools.defaultFontPixelHeight / 2

        FlightMap {
            id: _map
            objectName: "offlineEditorMap"
            Layout.fillWidth: true
            // The map takes the height the controls leave, so that Download stays in view.
            Layout.preferredHeight: Math.max(ScreenTools.defaultFontPixelHeight * 6,
                                             root.maxContentAvailableHeight - _controls.implicitHeight - parent.spacing)
            mapName: "OfflineMap"
            allowGCSLocationCenter: true
            allowVehicleLocationCenter: true
            Component.onCompleted: root._showMapType()
            onViewRevisionChanged: Qt.callLater(root._updateEstimate)
            onWidthChanged: Qt.callLater(root._updateEstimate)
            onHeightChanged: Qt.callLater(root._updateEstimate)
        }

        ColumnLayout {
            id: _controls
            Layout.fillWidth: true
            spacing: ScreenTools.defaultFontPixelHeight / 2

            LabelledComboBox {
                objectName: "offlineMapType"
                Layout.fillWidth: true
                label: qsTr("Map type")
                model: root._manager.mapList
                currentIndex: model.indexOf(root.mapType)
                onActivated: (index) => root.mapType = model[index]
            }

            RowLayout {
                spacing: ScreenTools.defaultFontPixelWidth
                OBKLabel { text: qsTr("Min Zoom: %1").arg(_minZoom.value) }
                OBKSlider {
                    id: _minZoom
                    objectName: "offlineMinZoom"
                    Layout.fillWidth: true
                    from: 1
                    to: 20
                    stepSize: 1
                    value: root._offline.minZoomLevelDownload.rawValue
                    onValueChanged: {
                        if (!root._ready) {
                            return
                        }
                        if (value > _maxZoom.value) {
                            _maxZoom.value = value
                        }
                        root._offline.minZoomLevelDownload.rawValue = value
                        Qt.callLater(root._updateEstimate)
                    }
                }
            }

            RowLayout {
                spacing: ScreenTools.defaultFontPixelWidth
                OBKLabel { text: qsTr("Max Zoom: %1").arg(_maxZoom.value) }
                OBKSlider {
                    id: _maxZoom
                    objectName: "offlineMaxZoom"
                    Layout.fillWidth: true
                    from: 1
                    to: 20
                    stepSize: 1
                    value: root._offline.maxZoomLevelDownload.rawValue
                    onValueChanged: {
                        if (!root._ready) {
                            return
                        }
                        if (value < _minZoom.value) {
                            _minZoom.value = value
                        }
                        root._offline.maxZoomLevelDownload.rawValue = value
                        Qt.callLater(root._updateEstimate)
                    }
                }
            }

            OBKCheckBox {
                objectName: "offlineFetchElevation"
                text: qsTr("Fetch elevation data")
                checked: root._manager.fetchElevation
                onClicked: root._manager.fetchElevation = checked
            }

            GridLayout {
                columns: 2
                columnSpacing: ScreenTools.defaultFontPixelWidth
                OBKLabel { text: qsTr("Tile Count:") }
                OBKLabel { objectName: "offlineEstimateCount"; text: root._manager.tileCountStr }
                OBKLabel { text: qsTr("Est Size:") }
                OBKLabel { objectName: "offlineEstimateSize"; text: root._manager.tileSizeStr }
            }

            RowLayout {
                spacing: ScreenTools.defaultFontPixelWidth
                OBKLabel { text: qsTr("Name:") }
                OBKTextField {
                    id: _nameField
                    objectName: "offlineSetNameField"
                    Layout.fillWidth: true
                    text: root._manager.getUniqueName()
                }
            }

            OBKLabel {
                objectName: "offlineEditorProblem"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                visible: text !== ""
                text: root._tooManyTiles ? qsTr("Too many tiles")
                                         : (root._nameTaken ? qsTr("Tile set with this name already exists") : "")
            }

            OBKButton {
                objectName: "offlineDownloadButton"
                text: qsTr("Download")
                primary: true
                enabled: root._manager.tileCount > 0 && !root._tooManyTiles && !root._nameTaken && _nameField.text.trim() !== ""
                onClicked: {
                    root._manager.startDownload(_nameField.text.trim(), root.mapType)
                    root.close()
                }
            }
        }
    }
}
