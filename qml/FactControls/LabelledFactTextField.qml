import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

RowLayout {
    property string label: fact ? fact.shortDescription : ""
    property var fact: null
    property real textFieldPreferredWidth: -1
    property alias textFieldUnitsLabel: _textField.unitsLabel
    property alias textFieldShowUnits: _textField.showUnits
    property alias textFieldShowHelp: _textField.showHelp
    property alias textField: _textField

    spacing: ScreenTools.defaultFontPixelWidth * 2

    // A text (a host, a name, an id) gets room to read what was typed: beside a long label that
    // kept its whole width the layout squeezed the field to the width of its empty value. The
    // label wraps instead.
    readonly property bool _textValue: !!fact && fact.typeIsString
    readonly property real _textValueWidth: ScreenTools.defaultFontPixelWidth * 16

    OBKLabel {
        Layout.fillWidth: true
        Layout.minimumWidth: parent._textValue ? Math.min(implicitWidth, ScreenTools.defaultFontPixelWidth * 12) : implicitWidth
        text: parent.label
        visible: text !== ""
        wrapMode: Text.WordWrap
    }

    FactTextField {
        id: _textField
        Layout.preferredWidth: parent.textFieldPreferredWidth >= 0 ? parent.textFieldPreferredWidth
                                                                   : (parent._textValue ? ScreenTools.defaultFontPixelWidth * 24 : -1)
        minimumTextWidth: parent._textValue ? parent._textValueWidth : 0
        fact: parent.fact
    }
}
