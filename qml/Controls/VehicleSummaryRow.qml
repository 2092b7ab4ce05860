import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// A label and its value, one row of a vehicle summary.
RowLayout {
    id: root

    property string labelText: "Label"
    property string valueText: "value"
    property color valueColor: "transparent"

    spacing: ScreenTools.defaultFontPixelHeight

    OBKPalette { id: _palette }

    OBKLabel {
        Layout.fillWidth: true
        text: root.labelText
    }
    OBKLabel {
        Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 20
        text: root.valueText
        elide: Text.ElideRight
        color: root.valueColor.a === 0 ? _palette.text : root.valueColor
    }
}
