import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// A coloured status dot, its text and an optional action button.
RowLayout {
    id: root

    property color statusColor
    property string statusText
    property string buttonText
    property bool buttonEnabled: true
    property string buttonObjectName

    signal clicked

    Rectangle {
        Layout.alignment: Qt.AlignVCenter
        width: ScreenTools.defaultFontPixelHeight * 0.75
        height: width
        radius: width / 2
        color: root.statusColor
    }

    OBKLabel {
        Layout.fillWidth: true
        text: root.statusText
        wrapMode: Text.WordWrap
    }

    OBKButton {
        objectName: root.buttonObjectName
        text: root.buttonText
        visible: root.buttonText !== ""
        enabled: root.buttonEnabled
        onClicked: root.clicked()
    }
}
