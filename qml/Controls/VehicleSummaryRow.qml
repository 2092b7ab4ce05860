import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// A label and its value, one row of a vehicle summary. The value keeps its whole width (up to a
// limit past which it is elided); a row narrower than both texts wraps the label rather than
// drawing one text over the other or cutting the value short.
RowLayout {
    id: root

    property string labelText: "Label"
    property string valueText: "value"
    property color valueColor: "transparent"

    readonly property real _valueMaximumWidth: ScreenTools.defaultFontPixelWidth * 32

    Layout.fillWidth: true
    spacing: ScreenTools.defaultFontPixelHeight

    OBKPalette { id: _palette }

    // Both at the top: a value beside a wrapped label reads with its first line, and a row that
    // was first laid out narrow (two lines, then one) leaves no value half a line below its label.
    OBKLabel {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        text: root.labelText
        wrapMode: Text.WordWrap
    }
    OBKLabel {
        Layout.alignment: Qt.AlignTop
        Layout.minimumWidth: Math.min(implicitWidth, root._valueMaximumWidth)
        Layout.maximumWidth: root._valueMaximumWidth
        text: root.valueText
        elide: Text.ElideRight
        color: root.valueColor.a === 0 ? _palette.text : root.valueColor
    }
}
