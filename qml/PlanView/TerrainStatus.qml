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

    // The items along the profile: a click makes one current.
    Item {
        anchors.fill: _chart

        Repeater {
            model: root.missionController ? root.missionController.visualItems : null
            delegate: Rectangle {
                objectName: "terrainStatusItem"
                required property var object
                // From the axes and the plot area themselves: the chart's own mapping lags a change
                // of either until after these bindings have run.
                readonly property point _at: {
                    const area = _chart.plotArea
                    const spanX = _x.max - _x.min
                    const spanY = _y.max - _y.min
                    if (spanX <= 0 || spanY <= 0 || isNaN(object.amslEntryAlt)) {
                        return Qt.point(NaN, NaN)
                    }
                    return Qt.point(area.x + (object.distanceFromStart - _x.min) / spanX * area.width,
                                    area.y + (1 - (object.amslEntryAlt - _y.min) / spanY) * area.height)
                }
                readonly property bool _onChart: !isNaN(_at.x) && !isNaN(_at.y)
                                                 && _at.x >= _chart.plotArea.x - 1 && _at.x <= _chart.plotArea.x + _chart.plotArea.width + 1
                                                 && _at.y >= _chart.plotArea.y - 1 && _at.y <= _chart.plotArea.y + _chart.plotArea.height + 1
                visible: object.specifiesCoordinate && !object.homePosition && _onChart
                x: _at.x - width / 2
                y: _at.y - height / 2
                width: ScreenTools.defaultFontPixelHeight
                height: width
                radius: width / 2
                color: object.isCurrentItem ? "green" : _palette.mapButton
                OBKLabel {
                    anchors.centerIn: parent
                    text: object.sequenceNumber
                    color: "white"
                    font.pointSize: ScreenTools.smallFontPointSize
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.missionController.setCurrentPlanViewSeqNum(object.sequenceNumber, false)
                }
            }
        }
    }
}
