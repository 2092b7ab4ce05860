import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// A label and its value, one row of a vehicle summary: the label whole on its line and the value
// beside it, taking as much of the row as it may (up to a limit), wrapping onto a second line past
// that and elided only past two lines, rather than one text being drawn over the other. A row too
// narrow for that puts the value under its label: a label wrapped beside a wrapped value read as
// one text across both lines ("Failsafe  at emergency level").
GridLayout {
    id: root

    property string labelText: "Label"
    property string valueText: "value"
    property color valueColor: "transparent"

    readonly property real _valueMaximumWidth: ScreenTools.defaultFontPixelWidth * 32
    readonly property real _valueMinimumWidth: ScreenTools.defaultFontPixelWidth * 12
    readonly property real _longestLabelWord: {
        let widest = 0
        for (const word of labelText.split(/\s+/)) {
            widest = Math.max(widest, _metrics.advanceWidth(word))
        }
        return Math.ceil(widest) + 1
    }
    readonly property real _labelWidth: Math.ceil(_metrics.advanceWidth(labelText))
    readonly property real _valueWidth: Math.ceil(_metrics.advanceWidth(valueText))
    // Side by side while the label keeps one line beside the room its value needs: all of it, or
    // enough for two lines of a long one.
    readonly property real _valueNeed: Math.min(_valueWidth, Math.max(_valueMinimumWidth, Math.ceil(_valueWidth * 0.6)))
    readonly property bool _stacked: width > 0 && _labelWidth + columnSpacing + _valueNeed > width

    Layout.fillWidth: true
    columns: _stacked ? 1 : 2
    columnSpacing: ScreenTools.defaultFontPixelHeight
    rowSpacing: 0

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
        Layout.minimumWidth: root._stacked ? Math.min(implicitWidth, root._longestLabelWord) : Math.ceil(implicitWidth)
        Layout.alignment: Qt.AlignTop
        text: root.labelText
        wrapMode: Text.WordWrap
    }
    // Filling too, though never past its own width: a layout holds an item that does not fill at
    // its preferred width, and a long value ran past the tile's edge instead of being elided. The
    // layout gives whole pixels: a fraction less than the text's width would cut it short. Under
    // its label it may take the whole row.
    OBKLabel {
        objectName: "summaryRow_value"
        readonly property real _textWidth: Math.ceil(implicitWidth)
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop | Qt.AlignRight
        Layout.minimumWidth: Math.min(_textWidth, root._valueMinimumWidth)
        Layout.preferredWidth: Math.min(_textWidth, root._stacked ? root.width : root._valueMaximumWidth)
        Layout.maximumWidth: Layout.preferredWidth
        text: root.valueText
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignRight
        color: root.valueColor.a === 0 ? _palette.text : root.valueColor
    }
}
