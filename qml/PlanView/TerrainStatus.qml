import QtQuick
import QtCharts

import Orbisk
import Orbisk.Controls

// The mission's altitude profile over the terrain; clicking an item's marker makes it current.
Item {
    id: root

    property var missionController: null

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
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: _title.bottom
        anchors.bottom: parent.bottom
        backgroundColor: "transparent"
        legend.visible: false
        antialiasing: true
        margins { top: 0; bottom: 0; left: 0; right: 0 }

        ValueAxis {
            id: _x
            min: 0
            max: Math.max(1, _profile.visibleWidth)
            labelsColor: _palette.text
            labelFormat: "%.0f"
        }
        ValueAxis {
            id: _y
            readonly property real _low: isNaN(_profile.minAMSLAlt) ? 0 : _profile.minAMSLAlt
            min: _low
            max: isNaN(_profile.maxAMSLAlt) ? _low + 1 : Math.max(_low + 1, _profile.maxAMSLAlt)
            labelsColor: _palette.text
            labelFormat: "%.0f"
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
        visibleWidth: root.missionController ? root.missionController.missionTotalDistance : 0
        onProfileChanged: updateSeries(_terrain, _flight, _missing, _collision)
    }

    // The items along the profile: a click makes one current. The layer lies on the plot area in
    // metres along the mission and metres below the top of the chart, scaled to pixels by one
    // transform; each marker undoes the scale with another shared one. A change of the chart's
    // range so moves every marker without re-evaluating each marker's place (dragging a waypoint
    // changes the mission's length on every step).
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

        x: _chart.plotArea.x
        y: _chart.plotArea.y
        transform: Scale { xScale: _markers._scaleX; yScale: _markers._scaleY }

        Scale {
            id: _unscale
            origin.x: _markers._markerSize / 2
            origin.y: _markers._markerSize / 2
            xScale: _markers._scaleX !== 0 ? 1 / _markers._scaleX : 1
            yScale: _markers._scaleY !== 0 ? 1 / _markers._scaleY : 1
        }

        Repeater {
            model: root.missionController ? root.missionController.visualItems : null
            delegate: Item {
                id: _at
                required property var object
                readonly property real _along: object.distanceFromStart - _x.min
                readonly property real _below: _y.max - object.amslEntryAlt
                x: isNaN(_along) ? 0 : _along
                y: isNaN(_below) ? 0 : _below
                visible: object.specifiesCoordinate && !object.homePosition && _markers._valid
                         && !isNaN(_along) && !isNaN(_below)
                         && _along >= -_markers._slackX && _along <= _markers._spanX + _markers._slackX
                         && _below >= -_markers._slackY && _below <= _markers._spanY + _markers._slackY

                Rectangle {
                    objectName: "terrainStatusItem"
                    readonly property var object: _at.object
                    x: -width / 2
                    y: -height / 2
                    width: _markers._markerSize
                    height: width
                    radius: width / 2
                    transform: _unscale
                    color: _at.object.isCurrentItem ? "green" : _palette.mapButton
                    OBKLabel {
                        anchors.centerIn: parent
                        text: _at.object.sequenceNumber
                        color: "white"
                        font.pointSize: ScreenTools.smallFontPointSize
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.missionController.setCurrentPlanViewSeqNum(_at.object.sequenceNumber, false)
                    }
                }
            }
        }
    }
}
