import QtQuick
import QtCharts

import Orbisk
import Orbisk.Controls

// The mission's altitude profile over the terrain; clicking an item's marker makes it current.
Item {
    id: root
    objectName: "terrainStatus"

    property var missionController: null
    // The chart's axes, for the window tests that read their ticks.
    readonly property var distanceAxis: _x
    readonly property var heightAxis: _y
    // The planned flight's line, for the window tests that read its points.
    readonly property var flightLine: _flight
    // True while an item is dragged on the map: the strip then stands still and catches up once
    // the drag ends. Repainting the chart and its markers on every step of the pointer cost more
    // than the drag itself.
    property bool held: false

    // Follows `held`, but turns on only once the values shown have been kept, so that nothing
    // held reads a value of its own.
    property bool _held: false
    property real _heldWidth: 0
    onHeldChanged: {
        if (held) {
            _heldWidth = _profile.visibleWidth
        }
        _held = held
    }

    // The smallest step of 1, 2 or 5 times a power of ten, and never below 1, that splits `span`
    // into at most `ticks` - 1 parts.
    function _roundStep(span, ticks) {
        const rough = Math.max(1, span / Math.max(1, ticks - 1))
        const power = Math.pow(10, Math.floor(Math.log(rough) / Math.LN10))
        for (const factor of [1, 2, 5, 10]) {
            if (factor * power >= rough) {
                return factor * power
            }
        }
        return 10 * power
    }

    // The ticks an axis below marks: whole steps from 0 (its anchor) within its range.
    function _ticks(axis) {
        const step = axis.tickInterval
        const ticks = []
        if (!(step > 0) || !(axis.max > axis.min)) {
            return ticks
        }
        const first = Math.ceil(axis.min / step)
        for (let i = first; i * step <= axis.max + step * 1e-9; ++i) {
            ticks.push(i * step)
        }
        return ticks
    }

    function _tickText(value) {
        return Number(value).toFixed(0)
    }

    // The axes' labels are drawn here, half a marker clear of the plot: the chart sets its own
    // against the plot's edges, where the marker of the first item (distance 0) or of one at the
    // lowest altitude, centred on the edge, covered them.
    readonly property var _heightTicks: _ticks(_y)
    readonly property var _distanceTicks: _ticks(_x)
    readonly property real _markerHalf: _markers.markerSize / 2
    readonly property real _labelGap: ScreenTools.defaultFontPixelWidth / 2
    readonly property real _heightLabelWidth: {
        let widest = 0
        for (const tick of _heightTicks) {
            widest = Math.max(widest, _heightMetrics.advanceWidth(_tickText(tick)))
        }
        return widest
    }
    readonly property real _lastDistanceLabelWidth: _distanceTicks.length > 0
                                                    ? _distanceMetrics.advanceWidth(_tickText(_distanceTicks[_distanceTicks.length - 1])) : 0

    FontMetrics {
        id: _heightMetrics
        font.family: ScreenTools.normalFontFamily
        font.pointSize: ScreenTools.smallFontPointSize
    }
    FontMetrics {
        id: _distanceMetrics
        font.family: ScreenTools.normalFontFamily
        font.pointSize: ScreenTools.defaultFontPointSize
    }

    readonly property var _units: Orbisk.unitsConversion
    readonly property string _altUnits: _units ? _units.appSettingsVerticalDistanceUnitsString : "m"

    OBKPalette { id: _palette }

    OBKLabel {
        id: _title
        objectName: "terrainStatusTitle"
        anchors.left: parent.left
        anchors.top: parent.top
        text: qsTr("Height AMSL (%1)").arg(root._altUnits)
    }

    ChartView {
        id: _chart
        objectName: "terrainStatusChart"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: _title.bottom
        // Below the title on a whole pixel: the chart's picture is placed pixel for pixel.
        anchors.topMargin: Math.ceil(_title.height) - _title.height
        anchors.bottom: parent.bottom
        backgroundColor: "transparent"
        legend.visible: false
        antialiasing: true
        // Room around the plot for half a marker, a marker on an edge being centred on it: above
        // it (one at the highest altitude ran into the title), and between the plot and the
        // labels of each axis, which stand in the margins left and below.
        margins {
            top: Math.ceil(root._markerHalf)
            bottom: Math.ceil(root._markerHalf + root._labelGap + _distanceMetrics.height)
            left: Math.ceil(root._heightLabelWidth + root._labelGap + root._markerHalf)
            right: Math.ceil(Math.max(root._markerHalf, root._lastDistanceLabelWidth / 2))
        }

        // Ticks a whole, round step apart, at most `ticks` of them: evenly split, a short span
        // labelled in whole units repeats its numbers ("0 0 1 1 1" for an empty plan).
        ValueAxis {
            id: _x
            min: 0
            max: Math.max(1, _profile.visibleWidth)
            tickType: ValueAxis.TicksDynamic
            tickAnchor: 0
            tickInterval: root._roundStep(max - min, 5)
            labelsVisible: false
        }
        ValueAxis {
            id: _y
            readonly property real _low: isNaN(_profile.minAMSLAlt) ? 0 : _profile.minAMSLAlt
            min: _low
            max: isNaN(_profile.maxAMSLAlt) ? _low + 1 : Math.max(_low + 1, _profile.maxAMSLAlt)
            // The strip is a few lines high: with more ticks each height label gets less room than
            // a line of text and is cut to "...".
            tickType: ValueAxis.TicksDynamic
            tickAnchor: 0
            tickInterval: root._roundStep(max - min, 3)
            labelsVisible: false
        }
        LineSeries { id: _terrain; axisX: _x; axisY: _y; color: "green"; width: 2 }
        LineSeries { id: _flight; axisX: _x; axisY: _y; color: _palette.mapMissionTrajectory; width: 2 }
        LineSeries { id: _missing; axisX: _x; axisY: _y; color: "grey"; width: 2 }
        LineSeries { id: _collision; axisX: _x; axisY: _y; color: "red"; width: 3 }
    }

    TerrainProfile {
        id: _profile
        objectName: "terrainStatusProfile"
        anchors.fill: _chart
        missionController: root.missionController
        held: root._held
        visibleWidth: root._held ? root._heldWidth : root.missionController ? root.missionController.missionTotalDistance : 0
        onProfileChanged: {
            updateSeries(_terrain, _flight, _missing, _collision)
            _markers.refresh()
        }
    }

    Repeater {
        model: root._heightTicks
        delegate: OBKLabel {
            objectName: "terrainStatusHeightLabel"
            required property real modelData
            x: _plot.x - root._markerHalf - root._labelGap - width
            y: _plot.y + (_y.max - modelData) * _plot._scaleY - height / 2
            text: root._tickText(modelData)
            font.pointSize: ScreenTools.smallFontPointSize
        }
    }
    Repeater {
        model: root._distanceTicks
        delegate: OBKLabel {
            objectName: "terrainStatusDistanceLabel"
            required property real modelData
            x: _plot.x + (modelData - _x.min) * _plot._scaleX - width / 2
            y: _plot.y + _chart.plotArea.height + root._markerHalf + root._labelGap
            text: root._tickText(modelData)
        }
    }

    // The plot's place and pixels per metre, from the axes and the plot area themselves: the
    // chart's own mapping lags a change of either until after these bindings have run. The plot
    // area is given in the chart's own coordinates, and the chart stands below the title.
    Item {
        id: _plot
        readonly property real _spanX: _x.max - _x.min
        readonly property real _spanY: _y.max - _y.min
        readonly property bool _valid: _spanX > 0 && _spanY > 0
        readonly property real _scaleX: _valid ? _chart.plotArea.width / _spanX : 1
        readonly property real _scaleY: _valid ? _chart.plotArea.height / _spanY : 1
        x: _chart.x + _chart.plotArea.x
        y: _chart.y + _chart.plotArea.y
        width: _chart.plotArea.width
        height: _chart.plotArea.height
    }

    // The items along the profile, each at its metres along the mission and its height, in the
    // map markers' colours with the item's number; a click makes one current.
    TerrainProfileMarkers {
        id: _markers
        objectName: "terrainStatusMarkers"
        x: _plot.x - margin
        y: _plot.y - margin
        width: _plot.width + 2 * margin
        height: _plot.height + 2 * margin
        missionController: root.missionController
        held: root._held
        xMin: _x.min
        xMax: _x.max
        yMin: _y.min
        yMax: _y.max
        markerSize: ScreenTools.defaultFontPixelHeight
        color: _palette.mapButton
        currentColor: "green"
        textColor: "white"
        font.family: ScreenTools.normalFontFamily
        font.pointSize: ScreenTools.smallFontPointSize

        MouseArea {
            anchors.fill: parent
            // No cursor of its own, as the map's markers: else every pointer move anywhere in the
            // window looks for it.
            cursorShape: undefined
            onClicked: (mouse) => {
                const sequenceNumber = _markers.sequenceNumberAt(Qt.point(mouse.x, mouse.y))
                if (sequenceNumber >= 0) {
                    root.missionController.setCurrentPlanViewSeqNum(sequenceNumber, false)
                }
            }
        }
    }
}
