import QtQuick
import QtCharts

import OBK
import Orbisk.Controls

// The altitude under the map: one green line of the GPS altitude series, padded above and below.
LogViewerBaseChart {
    id: root
    objectName: "logViewerAltChart"
    mouseAreaName: "logViewerAltChartMouse"

    required property var parser
    // Empty hides the line.
    property string field: ""
    property var _series: null
    property var _range: ({})
    readonly property int pointCount: _series ? _series.count : 0

    function reset() {
        removeAllSeries()
        _series = null
        _range = {}
        setFullRange(parser.minTimestamp, parser.maxTimestamp)
        axisY.min = 0
        axisY.max = 1
        cursorTime = NaN
        refresh()
    }

    function refresh() {
        if (field === "") {
            if (_series) {
                removeSeries(_series)
                _series = null
            }
            return
        }
        if (!_series) {
            _series = createSeries(ChartView.SeriesTypeLine, field, axisX, axisY)
            _series.color = "#43A047"
            _series.width = 2
            _range = parser.fieldMinMax(field)
        }
        _series.clear()
        const points = parser.fieldSamplesFiltered(field, zoomMin, zoomMax, Math.max(1, Math.floor(plotArea.width)))
        let low = Infinity
        let high = -Infinity
        for (const p of points) {
            _series.append(p.x, p.y)
            low = Math.min(low, p.y)
            high = Math.max(high, p.y)
        }
        if (!isFinite(low)) {
            axisY.min = 0
            axisY.max = 1
            return
        }
        const pad = Math.max(1, (high - low) * 0.05)
        axisY.min = low - pad
        axisY.max = high + pad
    }

    function _popupRows() {
        const value = parser.fieldValueAt(field, cursorTime)
        if (isNaN(value)) {
            return []
        }
        const metres = v => (v === undefined || isNaN(v)) ? "—" : Number(v).toFixed(1) + " m"
        return [{ text: field + "  " + qsTr("Current") + ": " + metres(value) + "  " + qsTr("Min") + ": "
                        + metres(_range.min) + "  " + qsTr("Max") + ": " + metres(_range.max),
                  color: "#43A047" }]
    }

    axisY.titleText: qsTr("Alt (m)")
    onFieldChanged: reset()
    onZoomMinChanged: refreshTimer.restart()
    onZoomMaxChanged: refreshTimer.restart()
    onPlotAreaChanged: refreshTimer.restart()

    Timer {
        id: refreshTimer
        interval: 0
        onTriggered: root.refresh()
    }

    LogViewerCursorPopup {
        objectName: "logViewerAltCursorPopup"
        visible: !isNaN(root.cursorTime) && root.field !== ""
        x: Math.min(root.xAt(root.cursorTime) + 8, root.width - width - 4)
        y: root.plotArea.y + 4
        timeText: visible ? root.timeText() : ""
        rows: visible ? root._popupRows() : []
    }
}
