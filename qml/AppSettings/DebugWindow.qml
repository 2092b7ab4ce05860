import QtQuick
import QtQuick.Layouts
import QtQuick.Window

import Orbisk
import Orbisk.Controls

// Screen and font measurements, for checking how the program sizes itself on a display.
Rectangle {
    id: root
    objectName: "settingsPage_Debug"
    color: _palette.window

    OBKPalette { id: _palette; colorGroupEnabled: true }

    TextMetrics {
        id: _metrics
        text: "X"
    }

    readonly property var _rows: [
        { caption: qsTr("Qt Platform:"), value: Qt.platform.pluginName },
        { caption: qsTr("Font Width:"), value: _metrics.width.toFixed(2) },
        { caption: qsTr("Font Height:"), value: _metrics.height.toFixed(2) },
        { caption: qsTr("Default Font Pixel Size:"), value: _metrics.font.pixelSize },
        { caption: qsTr("Default Font Point Size:"), value: _metrics.font.pointSize },
        { caption: qsTr("Desktop Available Size:"), value: Screen.desktopAvailableWidth + " x " + Screen.desktopAvailableHeight },
        { caption: qsTr("Screen Size:"), value: Screen.width + " x " + Screen.height },
        { caption: qsTr("Pixel Density:"), value: Screen.pixelDensity.toFixed(4) },
        { caption: qsTr("Pixel Ratio:"), value: Screen.devicePixelRatio },
        { caption: qsTr("ScreenTools Default Point Size:"), value: ScreenTools.defaultFontPointSize },
        { caption: qsTr("ScreenTools Font Height:"), value: ScreenTools.defaultFontPixelHeight },
        { caption: qsTr("Computed Screen Height (mm):"), value: _millimetres(Screen.height) },
        { caption: qsTr("Computed Screen Width (mm):"), value: _millimetres(Screen.width) },
        { caption: qsTr("Desktop Available Width:"), value: Screen.desktopAvailableWidth },
        { caption: qsTr("Desktop Available Height:"), value: Screen.desktopAvailableHeight }
    ]

    // Sample sizes 10 to 17 in half points.
    readonly property var _samplePointSizes: Array.from({ length: 15 }, (unused, index) => 10 + index / 2)

    function _millimetres(pixels) {
        return Screen.pixelDensity > 0 ? (pixels / Screen.pixelDensity * Screen.devicePixelRatio).toFixed(0) : "-"
    }

    OBKFlickable {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelHeight
        contentHeight: _grid.height
        contentWidth: _grid.width
        clip: true

        GridLayout {
            id: _grid
            objectName: "debugWindow_grid"
            columns: 3
            rowSpacing: ScreenTools.defaultFontPixelHeight / 4
            columnSpacing: ScreenTools.defaultFontPixelWidth * 2

            Repeater {
                model: Math.max(root._rows.length, root._samplePointSizes.length) * 3

                OBKLabel {
                    readonly property int _row: Math.floor(index / 3)
                    readonly property int _column: index % 3

                    objectName: _column === 2 ? "debugWindow_sample" + _row : "debugWindow_" + _column + "_" + _row
                    font.pointSize: _column === 2 && _row < root._samplePointSizes.length ? root._samplePointSizes[_row]
                                                                                         : ScreenTools.defaultFontPointSize
                    text: {
                        if (_column === 2) {
                            return _row < root._samplePointSizes.length ? qsTr("Font Point Size %1").arg(root._samplePointSizes[_row]) : ""
                        }
                        if (_row >= root._rows.length) {
                            return ""
                        }
                        return _column === 0 ? root._rows[_row].caption : String(root._rows[_row].value)
                    }
                }
            }
        }
    }
}
