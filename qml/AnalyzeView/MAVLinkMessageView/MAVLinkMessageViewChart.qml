import QtQuick
import QtQuick.Layouts
import QtCharts

import OBK
import Orbisk.Controls

// One of the message view's two charts: up to six fields as lines against the last seconds.
ColumnLayout {
    id: root
    objectName: "messageViewChartPanel" + chartIndex

    property var inspectorController
    property int chartIndex: 0
    readonly property alias chartController: controller
    readonly property var colors: ["green", "orange", "red", "grey", "blue", "yellow"]
    readonly property int maxSeries: 6
    // {field, series} of every plotted field.
    property var _plotted: []
    readonly property bool hasFields: _plotted.length > 0

    function canAdd(field) {
        return !!field && field.selectable && !field.series && _plotted.length < maxSeries
    }

    function add(field) {
        if (!canAdd(field)) {
            return
        }
        const series = chart.createSeries(ChartView.SeriesTypeLine, field.label, axisX, axisY)
        series.color = colors[_plotted.length % colors.length]
        series.width = 1
        _plotted = _plotted.concat([{ field: field, series: series }])
        controller.addSeries(field, series)
    }

    function remove(field) {
        controller.delSeries(field)
    }

    MAVLinkChartController {
        id: controller
        inspectorController: root.inspectorController
        chartIndex: root.chartIndex
        plotPixelWidth: Math.max(1, Math.floor(chart.plotArea.width))
        plotPixelHeight: Math.max(1, Math.floor(chart.plotArea.height))
        // Series of fields that left the chart (cleared, or gone with their vehicle) go too.
        onChartFieldsChanged: {
            const kept = []
            for (const entry of root._plotted) {
                if (chartFields.indexOf(entry.field) >= 0) {
                    kept.push(entry)
                } else {
                    chart.removeSeries(entry.series)
                }
            }
            root._plotted = kept
        }
    }

    RowLayout {
        Layout.fillWidth: true
        OBKLabel { text: qsTr("Plot %1").arg(root.chartIndex + 1) }
        Repeater {
            model: root._plotted
            OBKLabel { text: modelData.field.label; color: modelData.series.color }
        }
        Item { Layout.fillWidth: true }
        OBKLabel { text: qsTr("Scale") }
        OBKComboBox {
            objectName: "messageViewChartScale" + root.chartIndex
            model: root.inspectorController ? root.inspectorController.timeScales : []
            currentIndex: controller.rangeXIndex
            onActivated: (index) => controller.rangeXIndex = index
        }
        OBKLabel { text: qsTr("Range") }
        OBKComboBox {
            objectName: "messageViewChartRange" + root.chartIndex
            model: root.inspectorController ? root.inspectorController.rangeList : []
            currentIndex: controller.rangeYIndex
            onActivated: (index) => controller.rangeYIndex = index
        }
    }

    ChartView {
        id: chart
        objectName: "messageViewChart" + root.chartIndex
        Layout.fillWidth: true
        Layout.fillHeight: true
        antialiasing: true
        legend.visible: false
        backgroundColor: _palette.window
        margins.top: 4
        margins.bottom: 4

        DateTimeAxis {
            id: axisX
            format: "mm:ss"
            min: new Date(controller.rangeXMin)
            max: new Date(controller.rangeXMax)
            tickCount: 4
            labelsColor: _palette.text
        }
        ValueAxis {
            id: axisY
            min: controller.rangeYMin
            max: controller.rangeYMax
            labelsColor: _palette.text
        }
    }

    OBKPalette { id: _palette; colorGroupEnabled: true }
}
