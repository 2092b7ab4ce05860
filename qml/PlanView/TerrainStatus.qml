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
    // the drag ends. Moving its ~1,000 markers and repainting the chart on every step of the
    // pointer cost more than the drag itself.
    property bool held: false

    // Follows `held`, but turns on only once the values shown have been kept, so that nothing
    // held reads a value of its own.
    property bool _held: false
    property real _heldWidth: 0
    onHeldChanged: {
        if (held) {
            _heldWidth = _profile.visibleWidth
            _markers.keep()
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
    readonly property real _markerHalf: _markers._markerSize / 2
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

    // A marker's place on `strip`, the markers' layer below; visible while that lies on the plot.
    component Place: Item {
        required property var object
        property Item strip: null
        // While held, each reads only the hold and the value kept when it began, so that the
        // plan's changes do not reach the markers until the hold ends.
        property real _keptAlong: NaN
        property real _keptBelow: NaN
        readonly property real _along: !strip ? NaN : strip._held ? _keptAlong : object.distanceFromStart - strip._xMin
        readonly property real _below: !strip ? NaN : strip._held ? _keptBelow : strip._yMax - object.amslEntryAlt
        function _keep() {
            _keptAlong = _along
            _keptBelow = _below
        }
        Component.onCompleted: if (strip) strip.keep.connect(_keep)
        Component.onDestruction: if (strip) strip.keep.disconnect(_keep)
        x: isNaN(_along) ? 0 : _along * strip._scaleX
        y: isNaN(_below) ? 0 : _below * strip._scaleY
        visible: object.specifiesCoordinate && !object.homePosition && !!strip && strip._valid
                 && !isNaN(_along) && !isNaN(_below)
                 && _along >= -strip._slackX && _along <= strip._spanX + strip._slackX
                 && _below >= -strip._slackY && _below <= strip._spanY + strip._slackY
    }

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
        onProfileChanged: updateSeries(_terrain, _flight, _missing, _collision)
    }

    Repeater {
        model: root._heightTicks
        delegate: OBKLabel {
            objectName: "terrainStatusHeightLabel"
            required property real modelData
            x: _markers.x - root._markerHalf - root._labelGap - width
            y: _markers.y + (_y.max - modelData) * _markers._scaleY - height / 2
            text: root._tickText(modelData)
            font.pointSize: ScreenTools.smallFontPointSize
        }
    }
    Repeater {
        model: root._distanceTicks
        delegate: OBKLabel {
            objectName: "terrainStatusDistanceLabel"
            required property real modelData
            x: _markers.x + (modelData - _x.min) * _markers._scaleX - width / 2
            y: _markers.y + _chart.plotArea.height + root._markerHalf + root._labelGap
            text: root._tickText(modelData)
        }
    }

    // The items along the profile: a click makes one current. Each stands at its metres along the
    // mission and below the top of the chart, times the plot's pixels per metre. The markers carry
    // no transform of their own: plainly translated, the scene graph draws them in few batches.
    Item {
        id: _markers
        // From the axes and the plot area themselves: the chart's own mapping lags a change of
        // either until after these bindings have run.
        readonly property real _spanX: _x.max - _x.min
        readonly property real _spanY: _y.max - _y.min
        readonly property bool _valid: _spanX > 0 && _spanY > 0
        readonly property real _scaleX: _valid ? _chart.plotArea.width / _spanX : 1
        readonly property real _scaleY: _valid ? _chart.plotArea.height / _spanY : 1
        // A marker a pixel off the plot still shows.
        readonly property real _slackX: _valid && _scaleX > 0 ? 1 / _scaleX : 0
        readonly property real _slackY: _valid && _scaleY > 0 ? 1 / _scaleY : 0
        readonly property real _markerSize: ScreenTools.defaultFontPixelHeight
        readonly property bool _held: root._held
        // Asks every marker to keep its place for the hold about to begin.
        signal keep()

        // The plot area is given in the chart's own coordinates, and the chart stands below the title.
        x: _chart.x + _chart.plotArea.x
        y: _chart.y + _chart.plotArea.y

        readonly property real _xMin: _x.min
        readonly property real _yMax: _y.max

        Repeater {
            model: root.missionController ? root.missionController.visualItems : null
            delegate: Place {
                id: _place
                strip: _markers
                // A disc in the map markers' colours with the item's number, drawn as one
                // picture: one quad each, all in one batch, where a disc and a text took two
                // batches and most of the strip's drawing time.
                OBKMarker {
                    objectName: "terrainStatusItem"
                    readonly property var object: _place.object
                    x: -width / 2
                    y: -height / 2
                    width: _markers._markerSize
                    height: width
                    color: _place.object.isCurrentItem ? "green" : _palette.mapButton
                    text: _place.object.sequenceNumber
                    textColor: "white"
                    font.family: ScreenTools.normalFontFamily
                    font.pointSize: ScreenTools.smallFontPointSize
                    MouseArea {
                        anchors.fill: parent
                        // No cursor of its own, as the map's markers: else every pointer move
                        // anywhere in the window searches the strip's markers for one.
                        cursorShape: undefined
                        onClicked: root.missionController.setCurrentPlanViewSeqNum(_place.object.sequenceNumber, false)
                    }
                }
            }
        }
    }
}
