import QtQuick

import Orbisk
import Orbisk.Controls

// A label drawn over the map: its colours follow the map type so it stays readable
// on both street and satellite tiles.
OBKLabel {
    property var map

    color: _mapPalette.text
    style: Text.Outline
    styleColor: _mapPalette.textOutline

    OBKMapPalette { id: _mapPalette; lightColors: map ? map.isSatelliteMap : false }
}
