import QtQuick
import QtQuick.Layouts
import QtCharts

import OBK
import Orbisk.Controls

// The main chart: one line per selected field, the mode, dropout and event bars above it, event
// markers, and the cursor pop-up.
ColumnLayout {
    id: root
    objectName: "logViewerChart"

    required property var parser
    required property var controller
    property bool localTime: false

    readonly property var palette: ["#1E88E5", "#E53935", "#43A047", "#FB8C00", "#8E24AA", "#00ACC1",
                                    "#FDD835", "#D81B60", "#6D4C41", "#546E7A", "#3949AB", "#00897B"]
    readonly property alias chart: chart
    // Field name -> { series, min, max }.
    property var _lines: ({})
    property var _eventSeries: []
    readonly property int lineCount: Object.keys(_lines).length

    function reset() {
        chart.removeAllSeries()
        _lines = {}
        _eventSeries = []
        chart.setFullRange(parser.minTimestamp, parser.maxTimestamp)
        chart.axisY.min = 0
        chart.axisY.max = 1
        chart.cursorTime = NaN
    }

    function centreCursor() {
        chart.cursorTime = (chart.fullMin + chart.fullMax) / 2
    }

    function fieldColour(field) {
        const index = controller.selectedFields.indexOf(field)
        return index >= 0 ? palette[index % palette.length] : controller.fieldColor(field)
    }

    function refresh() {
        const selected = controller.selectedFields
        const lines = _lines
        for (const field of Object.keys(lines)) {
            if (selected.indexOf(field) < 0) {
                chart.removeSeries(lines[field].series)
                delete lines[field]
            }
        }
        const width = Math.max(1, Math.floor(chart.plotArea.width))
        let low = Infinity
        let high = -Infinity
        for (const field of selected) {
            if (!lines[field]) {
                const range = parser.fieldMinMax(field)
                lines[field] = {
                    series: chart.createSeries(ChartView.SeriesTypeLine, field, chart.axisX, chart.axisY),
                    min: range.min, max: range.max
                }
            }
            const series = lines[field].series
            series.color = fieldColour(field)
            series.width = 2
            series.clear()
            const points = parser.fieldSamplesFiltered(field, chart.zoomMin, chart.zoomMax, width)
            if (points.length === 0) {
                low = Math.min(low, 0)
                high = Math.max(high, 1)
            }
            for (const p of points) {
                series.append(p.x, p.y)
                low = Math.min(low, p.y)
                high = Math.max(high, p.y)
            }
        }
        _lines = lines
        if (!isFinite(low) || !isFinite(high)) {
            low = 0
            high = 1
        }
        if (low === high) {
            high = low + 1
        }
        chart.axisY.min = low
        chart.axisY.max = high
        _drawEvents()
    }

    function _drawEvents() {
        for (const series of _eventSeries) {
            chart.removeSeries(series)
        }
        const byType = {}
        for (const event of parser.events) {
            if (event.time >= chart.zoomMin && event.time <= chart.zoomMax) {
                (byType[event.type] = byType[event.type] || []).push(event.time)
            }
        }
        const created = []
        for (const type of Object.keys(byType)) {
            const series = chart.createSeries(ChartView.SeriesTypeScatter, "events " + type, chart.axisX, chart.axisY)
            series.color = controller.eventColor(type)
            series.markerSize = 8
            series.borderColor = "transparent"
            for (const t of byType[type]) {
                series.append(t, chart.axisY.max)
            }
            created.push(series)
        }
        _eventSeries = created
    }

    function _popupRows() {
        const t = chart.cursorTime
        const rows = [{ text: qsTr("Mode:") + " " + parser.modeAt(t), color: "white" }]
        for (const field of controller.selectedFields) {
            const value = parser.fieldValueAt(field, t)
            if (isNaN(value)) {
                continue
            }
            const line = _lines[field]
            const fmt = v => (v === undefined || isNaN(v)) ? "—" : Number(v).toFixed(3)
            rows.push({ text: field + "  " + qsTr("Current") + ": " + value.toFixed(3) + "  " + qsTr("Min") + ": "
                              + fmt(line ? line.min : undefined) + "  " + qsTr("Max") + ": " + fmt(line ? line.max : undefined),
                        color: fieldColour(field) })
        }
        const threshold = Math.max(0.05, (chart.zoomMax - chart.zoomMin) / 200)
        for (const event of parser.eventsNear(t, threshold)) {
            rows.push({ text: event.description, color: controller.eventColor(event.type) })
        }
        return rows
    }

    spacing: 2

    Connections {
        target: root.controller
        function onSelectedFieldsChanged() { root.refresh() }
    }

    // The timeline bars: modes, dropouts, events. Their Repeater makes the bars anew with each
    // log, so it stands in a Column, not in this layout: a layout nested in another one keeps the
    // children it had until it is laid out again, and its size asked for in between reads bars
    // already deleted.
    Column {
        Layout.fillWidth: true
        visible: root.parser.modeSegments.length + root.parser.dropouts.length + root.parser.events.length > 0
        spacing: root.spacing

        Repeater {
            model: [
                { name: "Modes", label: qsTr("Modes"), list: root.parser.modeSegments },
                { name: "Dropouts", label: qsTr("Dropouts"), list: root.parser.dropouts },
                { name: "Events", label: qsTr("Events"), list: root.parser.events }
            ]

            Item {
                objectName: "logViewerBar" + modelData.name
                width: parent.width
                height: ScreenTools.defaultFontPixelHeight
                visible: modelData.list.length > 0
                readonly property var bar: modelData

                OBKLabel {
                    anchors.verticalCenter: parent.verticalCenter
                    text: bar.label
                    font.pointSize: ScreenTools.smallFontPointSize
                }

                Item {
                    x: chart.plotArea.x
                    width: chart.plotArea.width
                    height: parent.height
                    clip: true

                    Repeater {
                        model: bar.list
                        Rectangle {
                            readonly property real start: bar.name === "Events" ? modelData.time : modelData.start
                            readonly property real end: bar.name === "Events" ? modelData.time : modelData.end
                            x: chart.xAt(start) - chart.plotArea.x
                            width: bar.name === "Events" ? 2
                                 : Math.max(bar.name === "Modes" ? 1 : 2, chart.xAt(end) - chart.xAt(start))
                            height: parent.height
                            color: bar.name === "Modes" ? root.parser.modeColor(modelData.mode)
                                 : bar.name === "Dropouts" ? root.controller.eventColor("error")
                                 : root.controller.eventColor(modelData.type)
                            opacity: bar.name === "Dropouts" ? 0.533 : 1
                        }
                    }
                }
            }
        }
    }

    // Legends of the modes and event types.
    Flow {
        Layout.fillWidth: true
        spacing: ScreenTools.defaultFontPixelWidth
        Repeater {
            model: root.parser.modeNames.map(name => ({ label: name, color: root.parser.modeColor(name) })).concat(
                       [["mode", qsTr("Mode")], ["event", qsTr("Event")], ["error", qsTr("Error")], ["warning", qsTr("Warning")]]
                       .map(pair => ({ label: pair[1], color: root.controller.eventColor(pair[0]) })))
            Row {
                spacing: 3
                Rectangle { width: 10; height: 10; color: modelData.color; anchors.verticalCenter: parent.verticalCenter }
                OBKLabel { text: modelData.label; textFormat: Text.PlainText; font.pointSize: ScreenTools.smallFontPointSize }
            }
        }
    }

    LogViewerBaseChart {
        id: chart
        Layout.fillWidth: true
        Layout.fillHeight: true
        localTime: root.localTime
        startTime: root.parser.startTime
        axisY.titleText: qsTr("Value")
        onZoomMinChanged: refreshTimer.restart()
        onZoomMaxChanged: refreshTimer.restart()
        onPlotAreaChanged: refreshTimer.restart()

        Timer {
            id: refreshTimer
            interval: 0
            onTriggered: root.refresh()
        }

        LogViewerCursorPopup {
            visible: !isNaN(chart.cursorTime) && root.parser.parseComplete
            x: Math.min(chart.xAt(chart.cursorTime) + 8, chart.width - width - 4)
            y: chart.plotArea.y + 4
            timeText: visible ? chart.timeText() : ""
            rows: visible ? root._popupRows() : []
        }
    }

    RowLayout {
        Layout.fillWidth: true
        OBKLabel {
            Layout.fillWidth: true
            text: qsTr("Click to place cursor. Shift+drag to move cursor. Drag to zoom X-axis. Double-click to reset zoom.")
            wrapMode: Text.WordWrap
            font.pointSize: ScreenTools.smallFontPointSize
        }
        OBKButton {
            objectName: "logViewerResetZoom"
            text: qsTr("Reset Zoom")
            enabled: chart.zoomed
            onClicked: chart.resetZoom()
        }
    }
}
