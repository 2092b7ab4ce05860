import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

GroupBox {
    id: control

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    background: Rectangle {
        y: control.topPadding - control.bottomPadding
        width: parent.width
        height: parent.height - control.topPadding + control.bottomPadding
        color: _palette.windowShade
    }

    label: OBKLabel {
        width: control.availableWidth
        text: control.title
    }
}
