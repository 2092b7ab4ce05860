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

    OBKLabel {
        Layout.fillWidth: true
        Layout.minimumWidth: implicitWidth
        text: parent.label
        visible: text !== ""
    }

    FactTextField {
        id: _textField
        Layout.preferredWidth: parent.textFieldPreferredWidth
        fact: parent.fact
    }
}
