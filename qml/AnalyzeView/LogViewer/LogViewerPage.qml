import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtPositioning

import OBK
import Orbisk.AnalyzeView
import Orbisk.Controls
import Orbisk.FlightMap
import Orbisk.Map
import Orbisk.LogViewer

import "qrc:/qml/Orbisk/LogViewer/LogViewerTime.js" as LogTime

// The log viewer: opens a DataFlash log, a PX4 ULog or a telemetry log and shows it in the tabs
// Charting, Map, Parameters and Messages.
AnalyzePage {
    id: root
    objectName: "logViewerPage"

    pageDescription: description
    allowPopout: true

    readonly property string description: qsTr("Open and inspect DataFlash (.bin), PX4 ULog (.ulg), and telemetry (.tlog) logs in a unified workflow.")
    readonly property bool startTimeValid: LogTime.validStartTime(parser.startTime)
    readonly property var _logViewerSettings: Orbisk.settingsManager.logViewerSettings
    readonly property var _localTimeFact: _logViewerSettings ? _logViewerSettings.xAxisShowLocalTime : null
    readonly property bool _localTime: !!_localTimeFact && _localTimeFact.rawValue && startTimeValid
    readonly property bool _isTLog: controller.sourceType === LogViewerController.TLog
    readonly property alias parser: parser
    readonly property alias controller: controller
    property string _pendingPath: ""
    property string messageText: ""

    // The file dialogs end here; so does a file chosen any other way.
    function loadFile(file) {
        if (/\.tlog$/i.test(file)) {
            startReplay(file)
            return
        }
        if (controller.hasLoadedLog) {
            clearAll()
        }
        _pendingPath = file
        parser.startParsingAsync(file)
    }

    function vehicleConnected() {
        const vehicle = Orbisk.multiVehicleManager.activeVehicle
        return !!vehicle && vehicle !== Orbisk.multiVehicleManager.offlineEditingVehicle
    }

    function openTLog() {
        if (vehicleConnected()) {
            showMessage(qsTr("Close active vehicle connections before starting telemetry replay."))
            return
        }
        openDialog([qsTr("Telemetry Logs (*.tlog *.TLOG)")])
    }

    function startReplay(file) {
        if (vehicleConnected()) {
            showMessage(qsTr("Close active vehicle connections before starting telemetry replay."))
            return
        }
        if (controller.hasLoadedLog) {
            clearAll()
        }
        const link = Orbisk.linkManager.startLogReplay(file)
        if (!link) {
            showMessage(qsTr("Failed to start telemetry replay for the selected .tlog file."))
            return
        }
        replay.link = link
        controller.openTLog(file)
    }

    function clearAll() {
        if (replay.link) {
            replay.isPlaying = false
            Orbisk.linkManager.disconnectLink(replay.link)
            replay.link = null
        }
        parser.clear()
        controller.setPlottableFields([])
        controller.clearSelection()
        controller.clear()
        parametersTab.applyFilter()
        chart.reset()
        altChart.field = ""
        mapTab.path = []
    }

    function showMessage(text) {
        messageText = text
        messageDialog.open()
    }

    function openDialog(filters) {
        fileDialog.nameFilters = filters
        fileDialog.openForLoad()
    }

    Component.onDestruction: parser.clear()

    LogFileParser {
        id: parser
        onParseFileFinished: (filePath, ok, errorMessage) => {
            if (filePath !== root._pendingPath) {
                return
            }
            if (!ok) {
                root.showMessage(errorMessage)
                return
            }
            controller.setPlottableFields(parser.plottableFields)
            controller.clearSelection()
            if (/\.ulg$/i.test(filePath)) {
                controller.openULogFile(filePath)
            } else {
                controller.openBinLog(filePath)
            }
            chart.reset()
            chart.centreCursor()
            parametersTab.applyFilter()
            mapTab.fit()
        }
    }

    LogViewerController { id: controller }
    OBKPalette { id: logViewerPalette }
    LogReplayLinkController { id: replay }

    OBKFileDialog {
        id: fileDialog
        title: qsTr("Select log file")
        folder: Orbisk.settingsManager.appSettings.logSavePath
        onAcceptedForLoad: (file) => root.loadFile(file)
    }

    Popup {
        id: messageDialog
        objectName: "logViewerMessage"
        readonly property string title: qsTr("Log Viewer")
        anchors.centerIn: parent
        modal: true
        background: Rectangle {
            color: Qt.rgba(0.15, 0.15, 0.15, 0.95)
            border.color: "white"
            radius: ScreenTools.defaultFontPixelHeight / 4
        }
        contentItem: ColumnLayout {
            OBKLabel { text: messageDialog.title; font.bold: true }
            OBKLabel {
                objectName: "logViewerMessageText"
                Layout.maximumWidth: root.width * 0.6
                text: root.messageText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
            OBKButton { text: qsTr("OK"); Layout.alignment: Qt.AlignRight; onClicked: messageDialog.close() }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelWidth / 2

        RowLayout {
            Layout.fillWidth: true
            OBKButton { objectName: "logViewerOpenBin"; text: qsTr("Open .bin"); onClicked: root.openDialog([qsTr("DataFlash Logs (*.bin *.BIN *.log *.LOG)")]) }
            OBKButton { objectName: "logViewerOpenUlg"; text: qsTr("Open .ulg"); onClicked: root.openDialog([qsTr("PX4 ULog Files (*.ulg *.ULG)")]) }
            OBKButton { objectName: "logViewerOpenTlog"; text: qsTr("Open .tlog"); onClicked: root.openTLog() }
            OBKButton { objectName: "logViewerClear"; text: qsTr("Clear"); enabled: controller.hasLoadedLog; onClicked: root.clearAll() }
            OBKLabel {
                objectName: "logViewerFileName"
                text: controller.currentLogPath !== "" ? controller.currentLogPath.replace(/^.*[\\/]/, "") : qsTr("No log selected")
                textFormat: Text.PlainText
            }
            // When the first record was written: a log stamped from the Unix epoch (a simulated
            // vehicle's) has its time origin at the epoch itself, far from its flight.
            OBKLabel {
                objectName: "logViewerStartTime"
                text: qsTr("Start time:") + " " + (root.startTimeValid
                      ? new Date(parser.startTime.getTime() + Math.max(0, parser.minTimestamp) * 1000)
                            .toLocaleString(Qt.locale(), Locale.ShortFormat) : qsTr("N/A"))
            }
            OBKLabel {
                visible: parser.detectedVehicleType !== ""
                text: qsTr("Vehicle:") + " " + parser.detectedVehicleType
                textFormat: Text.PlainText
            }
            OBKLabel { visible: parser.parsing; text: qsTr("Loading...") }
            OBKProgressBar { visible: parser.parsing; from: 0; to: 1; value: parser.parseProgress }
            Item { Layout.fillWidth: true }
        }

        // A damaged log is shown as far as it could be read: the operator must know it is not whole.
        OBKLabel {
            objectName: "logViewerWarning"
            Layout.fillWidth: true
            visible: parser.parseWarning !== ""
            text: parser.parseWarning
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.bold: true
            color: logViewerPalette.warningText
        }

        // Replay of a telemetry log.
        RowLayout {
            Layout.fillWidth: true
            visible: root._isTLog && !!replay.link
            OBKButton {
                objectName: "logViewerReplayPlay"
                text: replay.isPlaying ? qsTr("Pause") : qsTr("Play")
                onClicked: replay.isPlaying = !replay.isPlaying
            }
            OBKComboBox {
                model: ["0.1x", "0.25x", "0.5x", "1x", "2x", "5x", "10x"]
                currentIndex: 3
                onActivated: (index) => replay.playbackSpeed = [0.1, 0.25, 0.5, 1, 2, 5, 10][index]
            }
            OBKLabel { text: replay.playheadTime }
            Slider {
                Layout.fillWidth: true
                from: 0; to: 100
                value: replay.percentComplete
                onMoved: replay.percentComplete = value
            }
            OBKLabel { text: replay.totalTime }
        }

        // The program's own tabs: the stock ones stayed dark on the light palette.
        OBKTabBar {
            id: tabs
            objectName: "logViewerTabs"
            Layout.fillWidth: true
            OBKTabButton { objectName: "logViewerTab_Charting"; text: qsTr("Charting") }
            OBKTabButton { objectName: "logViewerTab_Map"; text: qsTr("Map") }
            OBKTabButton { objectName: "logViewerTab_Parameters"; text: qsTr("Parameters") }
            OBKTabButton { objectName: "logViewerTab_Messages"; text: qsTr("Messages") }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentIndex

            Item {
                // A telemetry log is replayed as a vehicle: its messages are shown in the message view.
                Loader {
                    objectName: "logViewerMessageView"
                    anchors.fill: parent
                    active: root._isTLog
                    source: "qrc:/qml/Orbisk/AnalyzeView/MAVLinkMessageView/MAVLinkMessageViewPage.qml"
                }
                RowLayout {
                    anchors.fill: parent
                    visible: !root._isTLog
                    LogViewerFieldsPanel {
                        Layout.fillWidth: false
                        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 36
                        Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 36
                        Layout.fillHeight: true
                        parser: parser
                        controller: controller
                        startTimeValid: root.startTimeValid
                        localTimeFact: root._localTimeFact
                    }
                    LogViewerChart {
                        id: chart
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        parser: parser
                        controller: controller
                        localTime: root._localTime
                        chart.linked: altChart
                    }
                }
            }

            Item {
                id: mapTab
                objectName: "logViewerMapTab"
                property var path: []

                // A hidden map has no size to fit a region into: fit again when it is shown.
                onVisibleChanged: if (visible) { fitTimer.restart() }
                Timer { id: fitTimer; interval: 0; onTriggered: mapTab.fit() }

                function fit() {
                    path = parser.parseComplete ? parser.gpsPath() : []
                    altChart.field = path.length >= 2 ? parser.gpsAltitudeFieldName() : ""
                    if (path.length < 2) {
                        return
                    }
                    altChart.reset()
                    altChart.applyZoom(chart.chart.zoomMin, chart.chart.zoomMax)
                    altChart.cursorTime = chart.chart.cursorTime
                    let north = -90, south = 90, east = -180, west = 180
                    for (const p of path) {
                        north = Math.max(north, p.latitude); south = Math.min(south, p.latitude)
                        east = Math.max(east, p.longitude); west = Math.min(west, p.longitude)
                    }
                    map.setVisibleRegion(QtPositioning.rectangle(QtPositioning.coordinate(north, west),
                                                                 QtPositioning.coordinate(south, east)))
                }

                ColumnLayout {
                    anchors.fill: parent
                    visible: mapTab.path.length >= 2
                    spacing: 0

                    FlightMap {
                        id: map
                        objectName: "logViewerMap"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        mapName: "logViewerMap"

                        MapPolyline {
                            objectName: "logViewerTrack"
                            line.width: 3
                            line.color: "red"
                            path: mapTab.path.map(p => QtPositioning.coordinate(p.latitude, p.longitude))
                        }

                        MapQuickItem {
                            objectName: "logViewerMapCursor"
                            readonly property var at: isNaN(chart.chart.cursorTime) ? ({}) : parser.gpsCoordAt(chart.chart.cursorTime)
                            visible: at.latitude !== undefined
                            coordinate: visible ? QtPositioning.coordinate(at.latitude, at.longitude) : QtPositioning.coordinate()
                            anchorPoint.x: 6
                            anchorPoint.y: 6
                            sourceItem: Rectangle { width: 12; height: 12; radius: 6; color: "yellow"; border.color: "black" }
                        }
                    }

                    LogViewerAltChart {
                        id: altChart
                        Layout.fillWidth: true
                        // Whole pixels, for the map above as for the chart: a chart's picture
                        // placed at a fraction of a pixel loses rows.
                        Layout.preferredHeight: Math.round(mapTab.height * 0.3)
                        visible: field !== ""
                        parser: parser
                        localTime: root._localTime
                        startTime: parser.startTime
                        linked: chart.chart
                    }
                }

                OBKLabel {
                    anchors.centerIn: parent
                    visible: mapTab.path.length < 2
                    text: parser.parseComplete ? qsTr("No GPS data found in this log") : qsTr("Load a log file to view the flight path")
                }
            }

            LogViewerParametersTab {
                id: parametersTab
                parser: parser
            }

            LogViewerMessagesTab {
                parser: parser
            }
        }
    }
}
