import QtQuick

import Orbisk
import Orbisk.Controls

// A map's scale: the longest round length that fits in about fifteen characters, as a bar with
// its length above it, on a plate of the label's outline colour (a thin outline alone was lost on
// the light picture of failed tiles, and on light imagery under light text). Its parts are named
// after the scale: <name>Text and <name>Bar.
Rectangle {
    id: _scale

    property var map

    width: Math.max(_scaleBar.width, _scaleLabel.implicitWidth) + _padding * 2
    height: _scaleLabel.height + _scaleBar.height + _padding * 2
    radius: _padding
    color: Qt.rgba(_scaleLabel.styleColor.r, _scaleLabel.styleColor.g, _scaleLabel.styleColor.b, 0.6)

    readonly property real _padding: ScreenTools.defaultFontPixelWidth / 2
    readonly property real _maxWidth: ScreenTools.defaultFontPixelWidth * 15
    // Metres per pixel across the middle of the view.
    readonly property real _metersPerPixel: {
        if (!map) {
            return 0
        }
        map.viewRevision
        if (map.width <= 0 || map.height <= 0) {
            return 0
        }
        const y = map.height / 2
        const left = map.toCoordinate(Qt.point(map.width / 2 - 50, y), false)
        const right = map.toCoordinate(Qt.point(map.width / 2 + 50, y), false)
        return left.isValid && right.isValid ? left.distanceTo(right) / 100 : 0
    }
    // The longest round length (1, 2 or 5 times a power of ten, in the operator's units) that fits.
    readonly property var _length: {
        const units = Orbisk.unitsConversion
        if (!(_metersPerPixel > 0)) {
            return { units: 0, pixels: 0 }
        }
        const maxUnits = units.metersToAppSettingsHorizontalDistanceUnits(_metersPerPixel * _maxWidth)
        const power = Math.pow(10, Math.floor(Math.log10(maxUnits)))
        let nice = power
        for (const step of [5, 2, 1]) {
            if (step * power <= maxUnits) {
                nice = step * power
                break
            }
        }
        return { units: nice, pixels: units.appSettingsHorizontalDistanceUnitsToMeters(nice) / _metersPerPixel }
    }

    OBKMapLabel {
        id: _scaleLabel
        objectName: _scale.objectName + "Text"
        map: _scale.map
        plate: false
        x: _scale._padding
        y: _scale._padding
        font.pointSize: ScreenTools.mediumFontPointSize
        text: {
            const units = Orbisk.unitsConversion.appSettingsHorizontalDistanceUnitsString
            const length = _scale._length.units
            if (units === "m" && length >= 1000) {
                return (length / 1000) + " km"
            }
            return length + " " + units
        }
    }
    Rectangle {
        id: _scaleBar
        objectName: _scale.objectName + "Bar"
        x: _scale._padding
        anchors.top: _scaleLabel.bottom
        width: _scale._length.pixels
        height: 4
        color: _scaleLabel.color
    }
}
