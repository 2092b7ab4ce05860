import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// One setting of a generated page: its control, and under it the setting's
// short description. Shown while the operator may see the setting.
ColumnLayout {
    id: root

    property var fact: null
    property bool condition: true
    default property alias controlData: _control.data

    Layout.fillWidth: true
    spacing: ScreenTools.defaultFontPixelHeight / 4
    visible: fact !== null && fact.userVisible && condition

    ColumnLayout {
        id: _control
        Layout.fillWidth: true
        spacing: 0
    }

    OBKLabel {
        Layout.fillWidth: true
        text: root.fact ? root.fact.shortDescription : ""
        visible: text !== ""
        wrapMode: Text.WordWrap
        font.pointSize: ScreenTools.smallFontPointSize
    }
}
