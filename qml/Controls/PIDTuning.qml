import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtCharts

import OBK
import Orbisk
import Orbisk.Controls

// Tunes one axis at a time: a live chart of the axis's values and a slider per parameter, with
// the values saved on entry and restorable from the clipboard list.
RowLayout {
    id: root

    property real availableHeight
    property real availableWidth
    // Each axis: name, plotTitle, plot [{name, value}] and params [{param, title, description, min, max, step}].
    property var axis: []
    property string unit: ""
    property string title: ""
    // The vehicle's PID-tuning telemetry mode while the panel shows; 0 is none.
    property int tuningMode: _modeDisabled
    property real chartDisplaySec: 8
    property bool showAutoModeChange: false
    property bool showAutoTuning: false
    property bool useAutoTuning: false

    property int currentAxis: 0
    property bool running: false
    // Elapsed running time in milliseconds; it only grows between ticks while running.
    property real elapsedMsecs: 0
    // The value axis' range so far, none before the first value.
    property var valueRange: null
    property var clipboardValues: []

    readonly property var seriesColors: ["#21be2b", "#c62828", "#1565c0", "#f9a825", "#6a1b9a", "#00838f"]
    readonly property real maxPointAgeMsecs: 3 * 60 * 1000
    readonly property int _modeDisabled: 0
    readonly property var _vehicle: _controller.vehicle
    property var _series: []
    property real _lastTick: 0

    spacing: ScreenTools.defaultFontPixelWidth

    FactPanelController { id: _controller }

    Component.onCompleted: {
        selectAxis(0)
        if (_vehicle) {
            _vehicle.setPIDTuningTelemetryMode(tuningMode)
        }
        saveTuningToClipboard()
    }
    Component.onDestruction: {
        if (_vehicle) {
            _vehicle.setPIDTuningTelemetryMode(_modeDisabled)
        }
    }

    // A new lowest value not on a multiple of 5 goes 5 lower and down to a multiple of 5; a new
    // highest value likewise 5 higher and down to a multiple of 5.
    function widenRange(range, value) {
        const lower = (v) => v % 5 === 0 ? v : Math.floor((v - 5) / 5) * 5
        const upper = (v) => v % 5 === 0 ? v : Math.floor((v + 5) / 5) * 5
        if (!range) {
            return { min: lower(value), max: upper(value) }
        }
        return { min: value < range.min ? lower(value) : range.min, max: value > range.max ? upper(value) : range.max }
    }

    function _plotValue(entry) {
        const value = entry.value
        if (typeof value === "function") {
            return value()
        }
        return value !== null && typeof value === "object" && value.value !== undefined ? value.value : value
    }

    function _paramFact(entry) {
        return _controller.getParameterFact(-1, entry.param, false)
    }

    function selectAxis(index) {
        if (index < 0 || index >= axis.length) {
            return
        }
        currentAxis = index
        _chart.removeAllSeries()
        const series = []
        const plot = axis[index].plot ? axis[index].plot : []
        for (let i = 0; i < plot.length; i++) {
            const line = _chart.createSeries(ChartView.SeriesTypeLine, plot[i].name, _timeAxis, _valueAxis)
            line.color = seriesColors[i % seriesColors.length]
            line.useOpenGL = false
            series.push(line)
        }
        _series = series
        const axisTitle = axis[index].plotTitle ? axis[index].plotTitle : axis[index].name
        _chart.title = axisTitle + " " + title
        saveTuningToClipboard()
        clearChart()
    }

    function clearChart() {
        for (const line of _series) {
            line.clear()
        }
        elapsedMsecs = 0
        valueRange = null
        _valueAxis.min = 0
        _valueAxis.max = 10
        _updateTimeAxis()
    }

    function _updateTimeAxis() {
        const seconds = elapsedMsecs / 1000
        _timeAxis.min = Math.max(0, seconds - chartDisplaySec)
        _timeAxis.max = Math.max(chartDisplaySec, seconds)
    }

    // One step of the chart, `now` in milliseconds.
    function tick(now) {
        if (running && _lastTick > 0) {
            elapsedMsecs += now - _lastTick
        }
        _lastTick = now
        if (!running) {
            return
        }
        _updateTimeAxis()
        const seconds = elapsedMsecs / 1000
        const plot = axis[currentAxis].plot
        for (let i = 0; i < _series.length; i++) {
            const value = Number(_plotValue(plot[i]))
            if (isNaN(value)) {
                continue
            }
            _series[i].append(seconds, value)
            valueRange = widenRange(valueRange, value)
            while (_series[i].count > 0 && (seconds - _series[i].at(0).x) * 1000 > maxPointAgeMsecs) {
                _series[i].remove(0)
            }
        }
        if (valueRange) {
            _valueAxis.min = valueRange.min
            _valueAxis.max = valueRange.max
        }
    }

    function startUpdates() {
        if (running) {
            return
        }
        _lastTick = 0
        running = true
        if (_autoModeChange.checked && _vehicle) {
            _vehicle.flightMode = _vehicle.stabilizedFlightMode
        }
    }

    function stopUpdates() {
        if (!running) {
            return
        }
        running = false
        if (_autoModeChange.checked && _vehicle) {
            _vehicle.flightMode = _vehicle.pauseFlightMode
        }
    }

    function saveTuningToClipboard() {
        const values = []
        const params = axis.length > currentAxis && axis[currentAxis].params ? axis[currentAxis].params : []
        for (const entry of params) {
            const fact = _paramFact(entry)
            if (fact) {
                // Shown as the parameter shows itself: the raw float read "0.135000005364418".
                values.push({ param: entry.param, value: fact.value, text: fact.valueString })
            }
        }
        clipboardValues = values
    }

    function restoreTuningFromClipboard() {
        for (const saved of clipboardValues) {
            const fact = _controller.getParameterFact(-1, saved.param, false)
            if (fact) {
                fact.value = saved.value
            }
        }
    }

    Timer {
        interval: 10
        repeat: true
        running: root.running
        onTriggered: root.tick(Date.now())
    }

    Connections {
        target: root._vehicle
        ignoreUnknownSignals: true
        function onArmedChanged(armed) {
            if (armed) {
                root.startUpdates()
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.fillHeight: true

        ChartView {
            id: _chart
            objectName: "pidTuning_chart"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: root.availableHeight * 0.75
            antialiasing: true
            legend.alignment: Qt.AlignBottom
            // On the page's own background: the chart's default white box glared on the dark palette.
            backgroundColor: "transparent"
            legend.labelColor: _chartPalette.text
            titleColor: _chartPalette.text

            OBKPalette { id: _chartPalette }

            ValueAxis {
                id: _timeAxis
                objectName: "pidTuning_timeAxis"
                titleText: qsTr("sec")
                labelsColor: _chartPalette.text
                titleBrush: _chartPalette.text
                min: 0
                max: root.chartDisplaySec
            }
            ValueAxis {
                id: _valueAxis
                objectName: "pidTuning_valueAxis"
                titleText: root.unit
                labelsColor: _chartPalette.text
                titleBrush: _chartPalette.text
                min: 0
                max: 10
            }

            MouseArea {
                anchors.fill: parent
                property real _pressX: 0
                onPressed: (mouse) => { _pressX = mouse.x }
                onPositionChanged: (mouse) => {
                    root.stopUpdates()
                    const span = _timeAxis.max - _timeAxis.min
                    const shift = (mouse.x - _pressX) / width * span
                    _pressX = mouse.x
                    _timeAxis.min -= shift
                    _timeAxis.max -= shift
                }
                onWheel: (wheel) => {
                    root.chartDisplaySec = wheel.angleDelta.y > 0 ? root.chartDisplaySec / 1.2 : root.chartDisplaySec * 1.2
                    root._updateTimeAxis()
                }
            }
        }

        RowLayout {
            OBKButton {
                objectName: "pidTuning_clear"
                text: qsTr("Clear")
                onClicked: root.clearChart()
            }
            OBKButton {
                objectName: "pidTuning_startStop"
                text: root.running ? qsTr("Stop") : qsTr("Start")
                onClicked: root.running ? root.stopUpdates() : root.startUpdates()
            }
            OBKCheckBox {
                id: _autoModeChange
                objectName: "pidTuning_autoModeChange"
                visible: root.showAutoModeChange
                text: qsTr("Automatic Flight Mode Switching")
                onCheckedChanged: root.stopUpdates()
            }
        }

        OBKLabel {
            visible: _autoModeChange.visible && _autoModeChange.checked
            font.pointSize: ScreenTools.smallFontPointSize
            text: qsTr("Switches to 'Stabilized' when you click Start.") + " "
                  + qsTr("Switches to '%1' when you click Stop.").arg(root._vehicle ? root._vehicle.pauseFlightMode : "")
        }
    }

    // Scrolls: with a slider per gain the column grew past the page's foot and took the
    // clipboard's buttons out of reach.
    OBKFlickable {
        objectName: "pidTuning_controls"
        Layout.fillHeight: true
        Layout.preferredWidth: _controls.implicitWidth
        contentWidth: _controls.implicitWidth
        contentHeight: _controls.implicitHeight

        ColumnLayout {
            id: _controls
            width: parent.width

            ColumnLayout {
                visible: root.axis.length > 1

                OBKLabel { text: qsTr("Select Tuning:") }
                Repeater {
                    model: root.axis
                    delegate: OBKRadioButton {
                        required property var modelData
                        required property int index
                        objectName: "pidTuning_axis_" + index
                        text: modelData.name
                        checked: index === root.currentAxis
                        onClicked: root.selectAxis(index)
                    }
                }
            }

            ColumnLayout {
                visible: root.showAutoTuning

                OBKRadioButton {
                    text: qsTr("Use auto-tuning")
                    checked: root.useAutoTuning
                    onClicked: root.useAutoTuning = true
                }
                OBKRadioButton {
                    text: qsTr("Use manual tuning")
                    checked: !root.useAutoTuning
                    onClicked: root.useAutoTuning = false
                }
            }

            AutotuneUI {
                visible: root.showAutoTuning && root.useAutoTuning
            }

            ColumnLayout {
                visible: !(root.showAutoTuning && root.useAutoTuning)

                Repeater {
                    model: root.axis.length > root.currentAxis && root.axis[root.currentAxis].params
                           ? root.axis[root.currentAxis].params : []

                    delegate: ColumnLayout {
                        required property var modelData
                        // Held to its width: a slider has no width of its own and would take the row's rest.
                        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 40
                        Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 40

                        OBKLabel { text: modelData.title; font.bold: true }
                        OBKLabel {
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: modelData.description
                        }
                        FactSlider {
                            objectName: "pidTuning_slider_" + modelData.param
                            Layout.fillWidth: true
                            fact: root._paramFact(modelData)
                            from: modelData.min
                            to: modelData.max
                            majorTickStepSize: modelData.step
                        }
                    }
                }

                OBKLabel { text: qsTr("Clipboard Values:") }
                Repeater {
                    model: root.clipboardValues
                    delegate: OBKLabel {
                        required property var modelData
                        text: modelData.param + ": " + modelData.text
                    }
                }
                RowLayout {
                    OBKButton {
                        text: qsTr("Save To Clipboard")
                        onClicked: root.saveTuningToClipboard()
                    }
                    OBKButton {
                        text: qsTr("Restore From Clipboard")
                        onClicked: root.restoreTuningFromClipboard()
                    }
                }
            }
        }
    }
}
