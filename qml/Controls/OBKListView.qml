import QtQuick

import Orbisk
import Orbisk.Controls

ListView {
    id: control

    property color indicatorColor: _palette.text

    boundsBehavior: Flickable.StopAtBounds
    clip: true
    maximumFlickVelocity: 8 * 25.4 * ScreenTools.realPixelDensity

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    Component.onCompleted: {
        _indicator.createObject(control, { orientation: OBKFlickableScrollIndicator.Horizontal })
        _indicator.createObject(control, { orientation: OBKFlickableScrollIndicator.Vertical })
    }

    Component { id: _indicator; OBKFlickableScrollIndicator {} }
}
