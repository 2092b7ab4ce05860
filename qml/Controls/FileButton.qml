import QtQuick

import Orbisk
import Orbisk.Controls

// One file entry of the file dialog, with a menu button at its right end.
Rectangle {
    id: control

    property string text
    property bool highlight: false

    signal clicked
    signal hamburgerClicked

    implicitWidth: ScreenTools.implicitButtonWidth
    implicitHeight: ScreenTools.implicitButtonHeight
    color: highlight ? _palette.buttonHighlight : _palette.button

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    OBKLabel {
        anchors.left: parent.left
        anchors.right: _hamburger.left
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: control.text
        color: control.highlight ? _palette.buttonHighlightText : _palette.buttonText
    }

    OBKColoredImage {
        id: _hamburger
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: parent.height * 0.75
        width: height
        source: "qrc:/qmlimages/Hamburger.svg"
        color: control.highlight ? _palette.buttonHighlightText : _palette.buttonText
    }

    MouseArea {
        anchors.fill: parent
        onClicked: control.clicked()
    }

    // The menu's hit area reaches one font width further left than the icon.
    MouseArea {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: _hamburger.width + ScreenTools.defaultFontPixelWidth
        onClicked: control.hamburgerClicked()
    }
}
