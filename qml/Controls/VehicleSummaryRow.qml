import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// A label and its value, one row of a vehicle summary. A row narrower than both texts wraps
// each in its own column rather than drawing one over the other or cutting the value short.
RowLayout {
    id: root

    property string labelText: "Label"
    property string valueText: "value"
    property color valueColor: "transparent"

    Layout.fillWidth: true
    spacing: ScreenTools.defaultFontPixelHeight

    OBKPalette { id: _palette }

    OBKLabel {
        Layout.fillWidth: true
        text: root.labelText
        wrapMode: Text.Wrap
    }
    OBKLabel {
        Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 32
        text: root.valueText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignRight
        color: root.valueColor.a === 0 ? _palette.text : root.valueColor
    }
}
