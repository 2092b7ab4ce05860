import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// A port number field that checks what was typed only when asked (the dialog's "Save"),
// and then shows its error beside the field.
RowLayout {
    id: root

    property alias label: _label.text
    property alias text: _field.text
    property alias field: _field
    property string error: ""
    // The label's width, to line the field up with those of the rows beside it (-1: its own).
    property real labelWidth: -1
    readonly property real labelImplicitWidth: _label.implicitWidth

    // The port typed, or 0 with the error shown when it is not a port.
    function port() {
        const text = _field.text.trim()
        const value = /^[0-9]{1,5}$/.test(text) ? parseInt(text, 10) : 0
        error = value >= 1 && value <= 65535 ? "" : qsTr("Enter a port from 1 to 65535")
        return error === "" ? value : 0
    }

    spacing: ScreenTools.defaultFontPixelWidth

    OBKLabel { id: _label; Layout.preferredWidth: root.labelWidth }
    OBKTextField {
        id: _field
        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 10
        onTextEdited: root.error = ""
    }
    OBKLabel {
        objectName: _field.objectName + "Error"
        Layout.fillWidth: true
        visible: root.error !== ""
        text: root.error
        color: "red"
        wrapMode: Text.WordWrap
    }
}
