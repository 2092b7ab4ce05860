import QtQuick

import Orbisk
import Orbisk.Controls

// A label drawn over the map: its colours follow the map type, and it stands on a plate of its
// outline colour. The outline alone was lost where the tiles are as light as the text (light
// imagery, or the picture of tiles that failed to load).
OBKLabel {
    id: _label

    property var map
    // Off where the label already stands on a plate of its own.
    property bool plate: true

    color: _mapPalette.text
    style: Text.Outline
    styleColor: _mapPalette.textOutline

    OBKMapPalette { id: _mapPalette; lightColors: _label.map ? !!_label.map.isSatelliteMap : false }

    Rectangle {
        objectName: "mapLabelPlate"
        visible: _label.plate && _label.text !== ""
        z: -1
        anchors.fill: parent
        anchors.margins: -_padding
        radius: _padding
        color: Qt.rgba(_label.styleColor.r, _label.styleColor.g, _label.styleColor.b, 0.75)

        readonly property real _padding: ScreenTools.defaultFontPixelWidth / 3
    }
}
