import QtQuick

import Orbisk
import Orbisk.Controls

Flickable {
    id: control

    property color indicatorColor: _palette.text

    boundsBehavior: Flickable.StopAtBounds
    clip: true
    maximumFlickVelocity: 8 * 25.4 * ScreenTools.realPixelDensity

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    // Made on the flickable itself, not in its content, so the bars stay put while it scrolls.
    Component.onCompleted: {
        _indicator.createObject(control, { orientation: OBKFlickableScrollIndicator.Horizontal })
        _indicator.createObject(control, { orientation: OBKFlickableScrollIndicator.Vertical })
    }

    Component { id: _indicator; OBKFlickableScrollIndicator {} }
}
