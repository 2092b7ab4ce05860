import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// A label and its value, one row of a vehicle summary. The label keeps room for its longest word
// and wraps; the value takes as much of its width as the row allows (up to a limit), wraps onto a
// second line past that and is elided only past two lines, rather than one text being drawn over
// the other.
RowLayout {
    id: root

    property string labelText: "Label"
    property string valueText: "value"
    property color valueColor: "transparent"

    readonly property real _valueMaximumWidth: ScreenTools.defaultFontPixelWidth * 32
    readonly property real _longestLabelWord: {
        let widest = 0
        for (const word of labelText.split(/\s+/)) {
            widest = Math.max(widest, _metrics.advanceWidth(word))
        }
        return Math.ceil(widest) + 1
    }

    Layout.fillWidth: true
    spacing: ScreenTools.defaultFontPixelHeight

    OBKPalette { id: _palette }

    FontMetrics {
        id: _metrics
        font.family: ScreenTools.normalFontFamily
        font.pointSize: ScreenTools.defaultFontPointSize
    }

    // Both at the top: a value beside a wrapped label reads with its first line, and a row that
    // was first laid out narrow (two lines, then one) leaves no value half a line below its label.
    OBKLabel {
        Layout.fillWidth: true
        Layout.minimumWidth: Math.min(implicitWidth, root._longestLabelWord)
        Layout.alignment: Qt.AlignTop
        text: root.labelText
        wrapMode: Text.WordWrap
    }
    // Filling too, though never past its own width: a layout holds an item that does not fill at
    // its preferred width, and a long value ran past the tile's edge instead of being elided. The
    // layout gives whole pixels: a fraction less than the text's width would cut it short.
    OBKLabel {
        objectName: "summaryRow_value"
        readonly property real _textWidth: Math.ceil(implicitWidth)
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        Layout.minimumWidth: Math.min(_textWidth, ScreenTools.defaultFontPixelWidth * 12)
        Layout.preferredWidth: Math.min(_textWidth, root._valueMaximumWidth)
        Layout.maximumWidth: Layout.preferredWidth
        text: root.valueText
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignRight
        color: root.valueColor.a === 0 ? _palette.text : root.valueColor
    }
}
