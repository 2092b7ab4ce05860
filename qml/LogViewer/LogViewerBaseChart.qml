import QtQuick
import QtCharts

import OBK
import Orbisk.Controls

import "LogViewerTime.js" as LogTime

// A chart over the log's time axis with zoom and cursor: drag to zoom, click to place the
// cursor, Shift+drag to move it, double-click to return to the full range.
ChartView {
    id: root

    property real fullMin: 0
    property real fullMax: 1
    property real zoomMin: fullMin
    property real zoomMax: fullMax
    property real cursorTime: NaN
    property bool localTime: false
    property var startTime
    property string mouseAreaName: "logViewerChartMouse"
    // The chart that shares zoom and cursor with this one.
    property var linked: null
    readonly property bool zoomed: zoomMin !== fullMin || zoomMax !== fullMax
    readonly property alias axisX: _axisX
    readonly property alias axisY: _axisY

    // Only for changes the user made here, so that a linked chart does not echo them back.
    signal userZoomed(real minimum, real maximum)
    signal userMovedCursor(real time)

    function setFullRange(minimum, maximum) {
        if (minimum >= 0 && maximum > minimum) {
            fullMin = minimum
            fullMax = maximum
        } else {
            fullMin = 0
            fullMax = 1
        }
        zoomMin = fullMin
        zoomMax = fullMax
    }

    function applyZoom(minimum, maximum) {
        zoomMin = minimum
        zoomMax = maximum
        if (!isNaN(cursorTime) && (cursorTime < minimum || cursorTime > maximum)) {
            cursorTime = (minimum + maximum) / 2
        }
    }

    function resetZoom() {
        applyZoom(fullMin, fullMax)
        cursorTime = (fullMin + fullMax) / 2
        userZoomed(zoomMin, zoomMax)
        userMovedCursor(cursorTime)
    }

    function timeAt(x) {
        return zoomMin + (x - plotArea.x) / Math.max(1, plotArea.width) * (zoomMax - zoomMin)
    }

    function xAt(time) {
        return plotArea.x + (time - zoomMin) / Math.max(1e-9, zoomMax - zoomMin) * plotArea.width
    }

    // Elapsed time counts from the log's first record: a log stamped from the Unix epoch (a
    // simulated vehicle's) read "475214:49:10" from its own clock's origin.
    function _elapsedSeconds(time) {
        return time - fullMin
    }

    // The pop-up's time line: finer seconds when a pixel covers less time.
    function timeText() {
        const elapsed = LogTime.elapsed(_elapsedSeconds(cursorTime), LogTime.decimalsFor(zoomMax - zoomMin, plotArea.width))
                        + " " + qsTr("(elapsed)")
        if (localTime && LogTime.validStartTime(startTime)) {
            return LogTime.localClock(startTime, cursorTime, Qt.locale()) + " " + qsTr("(local)") + "  /  " + elapsed
        }
        return elapsed
    }

    function axisLabel(seconds) {
        if (localTime && LogTime.validStartTime(startTime)) {
            return LogTime.localClock(startTime, seconds, Qt.locale())
        }
        return LogTime.elapsed(Math.floor(_elapsedSeconds(seconds)), 0)
    }

    // The five x labels a quarter of the range apart, a label that repeats its left neighbour left
    // blank: over a range of a few seconds (as with no log) they read "0s 0s 0s 0s 1s".
    readonly property var axisLabelTexts: {
        const texts = []
        let previous = ""
        for (let i = 0; i < 5; ++i) {
            const text = axisLabel(zoomMin + i / 4 * (zoomMax - zoomMin))
            texts.push(text === previous ? "" : text)
            previous = text
        }
        return texts
    }

    antialiasing: true
    legend.visible: false
    backgroundColor: "transparent"
    margins.top: 0
    margins.bottom: 0

    // What the user did on the linked chart; applied here without passing it back.
    Connections {
        target: root.linked
        function onUserZoomed(minimum, maximum) { root.applyZoom(minimum, maximum) }
        function onUserMovedCursor(time) { root.cursorTime = time }
    }

    // The axes' texts in the palette's text colour: the chart's own dark grey could hardly be read
    // on the dark palette.
    OBKPalette { id: _palette }

    ValueAxis {
        id: _axisX
        min: root.zoomMin
        max: root.zoomMax
        titleText: root.localTime && LogTime.validStartTime(root.startTime) ? qsTr("Time (local)") : qsTr("Elapsed")
        titleBrush: _palette.text
        // Our own labels are drawn in the room the axis keeps for its labels: without that room
        // the title below them was cut to "...".
        labelsColor: "transparent"
    }

    ValueAxis {
        id: _axisY
        min: 0
        max: 1
        labelsColor: _palette.text
        titleBrush: _palette.text
    }

    // The x labels in our own format: the axis's own label format knows only numbers.
    Repeater {
        model: 5
        OBKLabel {
            x: root.plotArea.x + index / 4 * root.plotArea.width - width / 2
            y: root.plotArea.y + root.plotArea.height + 2
            text: root.axisLabelTexts[index]
            font.pointSize: ScreenTools.smallFontPointSize
        }
    }

    Rectangle {
        objectName: "logViewerCursorLine"
        visible: !isNaN(root.cursorTime)
        x: root.xAt(root.cursorTime)
        y: root.plotArea.y
        width: 1
        height: root.plotArea.height
        color: "orange"
    }

    Rectangle {
        id: selection
        visible: false
        y: root.plotArea.y
        height: root.plotArea.height
        color: Qt.rgba(0.3, 0.5, 1, 0.25)
    }

    MouseArea {
        id: mouse
        objectName: root.mouseAreaName
        x: root.plotArea.x
        y: root.plotArea.y
        width: root.plotArea.width
        height: root.plotArea.height

        property real pressX: 0
        property bool dragging: false
        property bool moveCursor: false
        // The release that ends a double click leaves the cursor where the reset put it.
        property bool doubleClick: false

        onPressed: (event) => {
            pressX = event.x
            dragging = false
            doubleClick = false
            moveCursor = (event.modifiers & Qt.ShiftModifier) !== 0
        }
        onPositionChanged: (event) => {
            if (Math.abs(event.x - pressX) >= ScreenTools.defaultFontPixelWidth / 2) {
                dragging = true
            }
            if (moveCursor) {
                root.cursorTime = root.timeAt(event.x + x)
                root.userMovedCursor(root.cursorTime)
            } else if (dragging) {
                selection.visible = true
                selection.x = x + Math.min(pressX, event.x)
                selection.width = Math.abs(event.x - pressX)
            }
        }
        onReleased: (event) => {
            selection.visible = false
            if (moveCursor || doubleClick) {
                return
            }
            if (dragging) {
                const a = root.timeAt(x + Math.min(pressX, event.x))
                const b = root.timeAt(x + Math.max(pressX, event.x))
                if (b > a) {
                    root.applyZoom(a, b)
                    root.userZoomed(a, b)
                }
            } else {
                root.cursorTime = root.timeAt(x + event.x)
                root.userMovedCursor(root.cursorTime)
            }
        }
        onDoubleClicked: {
            doubleClick = true
            root.resetZoom()
        }
    }
}
