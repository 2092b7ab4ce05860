import QtQuick
import QtQuick.Layouts
import QtTest

import Orbisk.LogViewer
import "qrc:/qml/Orbisk/LogViewer/LogViewerTime.js" as LogTime

// The log viewer's charts over a stand-in parser: line colours, the pop-up's time decimals, the
// altitude chart's padded range and the zoom and cursor shared between two charts.
Item {
    id: root
    width: 1200
    height: 700

    QtObject {
        id: fakeController
        property var selectedFields: []
        property var fieldRows: []
        function fieldColor(field) { return "#ffffff" }
        function eventColor(type) { return "#ff0000" }
    }

    QtObject {
        id: fakeParser
        property real minTimestamp: 0
        property real maxTimestamp: 100
        property var events: []
        property var plottableFields: []
        property var parameters: []
        property var modeSegments: []
        property var dropouts: []
        property var modeNames: []
        property var startTime: new Date(NaN)
        property bool parseComplete: true
        // The values every field reports in the range asked for.
        property var values: [0, 1]
        function fieldMinMax(field) { return { min: Math.min(...values), max: Math.max(...values) } }
        function fieldSamplesFiltered(field, minX, maxX, width) {
            return values.map((v, i) => Qt.point(minX + (maxX - minX) * i / Math.max(1, values.length - 1), v))
        }
        function fieldValueAt(field, t) { return values[0] }
        function modeAt(t) { return "Loiter" }
        function modeColor(mode) { return "#00ff00" }
        function eventsNear(t, threshold) { return [] }
    }

    Component {
        id: chartComponent
        LogViewerChart {
            width: 1000
            height: 500
            parser: fakeParser
            controller: fakeController
        }
    }

    // The chart as the page holds it: in a layout of its own.
    Component {
        id: chartInRowComponent
        RowLayout {
            width: 1000
            height: 500
            readonly property alias chart: chart
            LogViewerChart {
                id: chart
                Layout.fillWidth: true
                Layout.fillHeight: true
                parser: fakeParser
                controller: fakeController
            }
        }
    }

    Component {
        id: altComponent
        LogViewerAltChart {
            width: 1000
            height: 300
            parser: fakeParser
        }
    }

    Component {
        id: baseComponent
        LogViewerBaseChart {
            width: 1000
            height: 300
        }
    }

    Component {
        id: panelComponent
        LogViewerFieldsPanel {
            width: 260
            height: 400
            parser: fakeParser
            controller: fakeController
            startTimeValid: false
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "LogViewerCharts"
        when: windowShown

        function init() {
            fakeController.selectedFields = []
            fakeParser.values = [0, 1]
            fakeParser.plottableFields = []
            fakeParser.parameters = []
            fakeParser.events = []
            fakeParser.modeSegments = []
            fakeParser.dropouts = []
        }

        function test_thirteenthFieldTakesTheFirstColourAgain() {
            const view = createTemporaryObject(chartComponent, root)
            view.reset()
            const fields = []
            for (let i = 0; i < 13; ++i) {
                fields.push("F.f" + i)
            }
            fakeController.selectedFields = fields
            view.refresh()
            compare(view.lineCount, 13)
            verify(Qt.colorEqual(view._lines["F.f0"].series.color, "#1E88E5"))
            verify(Qt.colorEqual(view._lines["F.f1"].series.color, "#E53935"))
            verify(Qt.colorEqual(view._lines["F.f11"].series.color, "#00897B"))
            verify(Qt.colorEqual(view._lines["F.f12"].series.color, "#1E88E5"))

            // Fields dropped from the selection lose their lines.
            fakeController.selectedFields = ["F.f3"]
            view.refresh()
            compare(view.lineCount, 1)
            verify(Qt.colorEqual(view._lines["F.f3"].series.color, "#1E88E5"))
        }

        // Each new log makes the timeline bars anew; the chart's size, asked for by the layout
        // around it once the old bars are deleted, is that of the new ones (the old bars were
        // still read, and the program crashed now and then while a log was opened).
        function test_timelineBarsRemadeWithALog_data() {
            return [
                { tag: "modes", list: "modeSegments", bar: "logViewerBarModes",
                  items: [{ start: 10, end: 40, mode: "Loiter" }, { start: 40, end: 70, mode: "RTL" }] },
                { tag: "dropouts", list: "dropouts", bar: "logViewerBarDropouts", items: [{ start: 20, end: 25 }] },
                { tag: "events", list: "events", bar: "logViewerBarEvents",
                  items: [{ time: 30, type: "event", description: "Armed" }, { time: 55, type: "error", description: "Fence" }] }
            ]
        }

        function test_timelineBarsRemadeWithALog(data) {
            const row = createTemporaryObject(chartInRowComponent, root)
            const view = row.chart
            waitForItemPolished(row)
            const bare = view.Layout.minimumHeight
            for (const pass of [1, 2]) {
                // The size is asked for before the layout around is laid out again.
                fakeParser[data.list] = data.items
                wait(0)
                verify(view.Layout.minimumHeight >= bare)
                waitForItemPolished(row)
                const bar = findChild(view, data.bar)
                verify(bar, data.bar)
                verify(bar.visible)
                verify(view.Layout.minimumHeight >= bare + bar.height, "pass " + pass + ": " + view.Layout.minimumHeight)
                for (const other of ["logViewerBarModes", "logViewerBarDropouts", "logViewerBarEvents"]) {
                    if (other !== data.bar) {
                        verify(!findChild(view, other).visible, other)
                    }
                }
                // Cleared, as for the next log.
                fakeParser[data.list] = []
                wait(0)
                verify(view.Layout.minimumHeight >= bare)
                waitForItemPolished(row)
                compare(view.Layout.minimumHeight, bare)
            }
        }

        function test_popupTimeDecimals_data() {
            // Seconds per pixel of the zoomed range: over 1000 px, 50 s, 100 s and 10000 s.
            return [
                { tag: "50 s over 1000 px", perPixel: 0.05, text: "5.27s (elapsed)" },
                { tag: "just over a tenth of a second a pixel", perPixel: 0.11, text: "5.3s (elapsed)" },
                { tag: "a second a pixel", perPixel: 1, text: "5s (elapsed)" },
                { tag: "10000 s over 1000 px", perPixel: 10, text: "5s (elapsed)" }
            ]
        }

        function test_popupTimeDecimals(data) {
            const view = createTemporaryObject(chartComponent, root)
            view.reset()
            const chart = view.chart
            tryVerify(() => chart.plotArea.width > 100)
            chart.applyZoom(0, data.perPixel * chart.plotArea.width)
            chart.cursorTime = 5.27
            compare(chart.timeText(), data.text)
        }

        // A round-up of the seconds carries into the minutes and hours.
        function test_elapsedTimeCarries_data() {
            return [
                { tag: "119.7 s, 0 decimals", seconds: 119.7, decimals: 0, text: "2:00" },
                { tag: "3599.7 s, 0 decimals", seconds: 3599.7, decimals: 0, text: "1:00:00" },
                { tag: "59.6 s, 0 decimals", seconds: 59.6, decimals: 0, text: "1:00" },
                { tag: "69.996 s, 2 decimals", seconds: 69.996, decimals: 2, text: "1:10.00" },
                { tag: "59.96 s, 1 decimal", seconds: 59.96, decimals: 1, text: "1:00.0" },
                { tag: "no carry: 119.4 s", seconds: 119.4, decimals: 0, text: "1:59" },
                { tag: "no carry: 3661.25 s, 1 decimal", seconds: 3661.25, decimals: 1, text: "1:01:01.3" },
                { tag: "below a minute", seconds: 9.996, decimals: 2, text: "10.00s" }
            ]
        }

        function test_elapsedTimeCarries(data) {
            compare(LogTime.elapsed(data.seconds, data.decimals), data.text)
        }

        // In the narrow field panel each count keeps its label on its own line and is shown whole.
        function test_countsKeepTheirLabels() {
            fakeParser.plottableFields = new Array(1234).fill("F.f")
            fakeParser.parameters = new Array(1363).fill({})
            fakeParser.events = new Array(12345).fill({ time: 1, type: "event", description: "" })
            const panel = createTemporaryObject(panelComponent, root)
            const expected = { logViewerFieldCount: "Fields: 1234", logViewerParameterCount: "Parameters: 1363",
                               logViewerEventCount: "Events: 12345" }
            for (const name in expected) {
                const label = findChild(panel, name)
                verify(label, name)
                compare(label.text, expected[name])
                compare(label.lineCount, 1)
                verify(!label.truncated, name)
                const right = label.mapToItem(panel, label.width, 0).x
                verify(right <= panel.width + 0.5, name + " ends at " + right)
                verify(label.width >= label.implicitWidth - 0.5, name)
            }
        }

        // A log stamped from the epoch has its origin there: a start time all the same.
        function test_validStartTime_data() {
            return [
                { tag: "the epoch", time: new Date(0), valid: true },
                { tag: "a flight in 2021", time: new Date(Date.UTC(2021, 3, 21, 6, 30, 38)), valid: true },
                { tag: "none", time: new Date(NaN), valid: false },
                { tag: "before the epoch", time: new Date(-1000), valid: false }
            ]
        }

        function test_validStartTime(data) {
            compare(LogTime.validStartTime(data.time), data.valid)
        }

        function test_altitudeRangeIsPadded_data() {
            return [
                { tag: "narrow: one metre", values: [100, 110, 120], low: 99, high: 121 },
                { tag: "wide: five per cent", values: [100, 300], low: 90, high: 310 },
                { tag: "flat", values: [50, 50], low: 49, high: 51 }
            ]
        }

        function test_altitudeRangeIsPadded(data) {
            fakeParser.values = data.values
            const alt = createTemporaryObject(altComponent, root)
            alt.field = "GPS.Alt"
            compare(alt.pointCount, data.values.length)
            compare(alt.axisY.min, data.low)
            compare(alt.axisY.max, data.high)
            alt.cursorTime = 10
            const rows = alt._popupRows()
            compare(rows.length, 1)
            compare(rows[0].text, "GPS.Alt  Current: " + data.values[0].toFixed(1) + " m  Min: "
                    + Math.min(...data.values).toFixed(1) + " m  Max: " + Math.max(...data.values).toFixed(1) + " m")
        }

        function test_axisLabels_data() {
            // The five labels a quarter of the range apart, in whole seconds since the log's first
            // record; `first` to `last` is the log's range, `min` to `max` the zoom.
            return [
                { tag: "no log: 0 to 1 s", first: 0, last: 1, min: 0, max: 1, labels: ["0s", "", "", "", "1s"] },
                { tag: "zoomed to 2 s", first: 0, last: 100, min: 12, max: 14, labels: ["12s", "", "13s", "", "14s"] },
                { tag: "100 s", first: 0, last: 100, min: 0, max: 100, labels: ["0s", "25s", "50s", "1:15", "1:40"] },
                { tag: "cut, not rounded, below a minute", first: 0, last: 100, min: 59.96, max: 99.96,
                  labels: ["59s", "1:09", "1:19", "1:29", "1:39"] },
                { tag: "first record 12.5 s after boot", first: 12.5, last: 112.5, min: 12.5, max: 112.5,
                  labels: ["0s", "25s", "50s", "1:15", "1:40"] },
                { tag: "stamped from the epoch, zoomed", first: 1710748811, last: 1710748842, min: 1710748815, max: 1710748835,
                  labels: ["4s", "9s", "14s", "19s", "24s"] }
            ]
        }

        function test_axisLabels(data) {
            const chart = createTemporaryObject(baseComponent, root)
            chart.setFullRange(data.first, data.last)
            chart.applyZoom(data.min, data.max)
            compare(chart.axisLabelTexts, data.labels)
        }

        function test_linkedChartsShareZoomAndCursor() {
            const a = createTemporaryObject(baseComponent, root, { y: 0 })
            const b = createTemporaryObject(baseComponent, root, { y: 350 })
            a.linked = b
            b.linked = a
            a.setFullRange(0, 100)
            b.setFullRange(0, 100)
            const zoomsA = createTemporaryObject(spyComponent, root, { target: a, signalName: "userZoomed" })
            const zoomsB = createTemporaryObject(spyComponent, root, { target: b, signalName: "userZoomed" })
            tryVerify(() => a.plotArea.width > 100)

            // A drag on one zooms both; the other does not pass it back.
            const mouseA = findChild(a, "logViewerChartMouse")
            const w = mouseA.width
            mouseDrag(mouseA, w * 0.25, mouseA.height / 2, w * 0.25, 0)
            compare(zoomsA.count, 1)
            compare(zoomsB.count, 0)
            verify(a.zoomMin > 20 && a.zoomMin < 30)
            verify(a.zoomMax > 45 && a.zoomMax < 55)
            compare(b.zoomMin, a.zoomMin)
            compare(b.zoomMax, a.zoomMax)

            // A click on the other places the cursor in both.
            const mouseB = findChild(b, "logViewerChartMouse")
            mouseClick(mouseB, mouseB.width / 2, mouseB.height / 2)
            verify(!isNaN(b.cursorTime))
            compare(a.cursorTime, b.cursorTime)

            // A double click returns both to the full range with the cursor in its centre.
            mouseDoubleClickSequence(mouseB, 10, 10)
            compare(a.zoomMin, 0)
            compare(a.zoomMax, 100)
            compare(a.cursorTime, 50)
            compare(zoomsA.count, 1)
        }
    }
}
