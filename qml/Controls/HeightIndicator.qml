import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// A vertical dimension mark over the map: bar, tick, height text, tick, bar.
ColumnLayout {
    id: root

    property var map
    property string heightText: "30 ft"

    readonly property real _barWidth: ScreenTools.defaultFontPixelWidth * 3
    readonly property real _tickHeight: ScreenTools.defaultFontPixelHeight / 2

    spacing: 0

    OBKMapPalette { id: _mapPalette; lightColors: root.map ? !!root.map.isSatelliteMap : false }

    Rectangle { Layout.alignment: Qt.AlignHCenter; width: root._barWidth; height: 1; color: _mapPalette.text }
    Rectangle { Layout.alignment: Qt.AlignHCenter; width: 1; height: root._tickHeight; color: _mapPalette.text }
    OBKMapLabel {
        Layout.alignment: Qt.AlignHCenter
        map: root.map
        text: root.heightText
    }
    Rectangle { Layout.alignment: Qt.AlignHCenter; width: 1; height: root._tickHeight; color: _mapPalette.text }
    Rectangle { Layout.alignment: Qt.AlignHCenter; width: root._barWidth; height: 1; color: _mapPalette.text }
}
