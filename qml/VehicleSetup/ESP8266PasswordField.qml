import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// A bridge password: hidden while typed, with a toggle that shows it.
RowLayout {
    id: control

    property string text
    // The text field's width; its own default width when not set.
    property real fieldWidth: -1
    signal edited(string value)

    OBKTextField {
        id: _field
        objectName: control.objectName === "" ? "" : control.objectName + "_field"
        // Hidden, the password shows as dots, which are wider than most letters.
        Layout.preferredWidth: Math.max(control.fieldWidth, _dots.advanceWidth + leftPadding * 2 + ScreenTools.defaultFontPixelWidth)
        maximumLength: 16
        text: control.text
        echoMode: _reveal.checked ? TextInput.Normal : TextInput.Password
        onEditingFinished: control.edited(text)
    }
    TextMetrics {
        id: _dots
        font: _field.font
        text: _field.passwordCharacter.repeat(_field.maximumLength)
    }
    OBKCheckBox {
        id: _reveal
        text: qsTr("Show")
    }
}
