import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// A bridge password: hidden while typed, with a toggle that shows it.
RowLayout {
    id: control

    property string text
    signal edited(string value)

    OBKTextField {
        id: _field
        maximumLength: 16
        text: control.text
        echoMode: _reveal.checked ? TextInput.Normal : TextInput.Password
        onEditingFinished: control.edited(text)
    }
    OBKCheckBox {
        id: _reveal
        text: qsTr("Show")
    }
}
