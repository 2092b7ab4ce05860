import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

// A view button of a tool bar. Whoever uses it sets `checked`, so that a view
// switch can be refused: it never checks itself.
Button {
    id: control

    property bool logo: false

    readonly property color _contentColor: checked ? _palette.buttonHighlightText : _palette.buttonText

    height: ScreenTools.defaultFontPixelHeight * 3
    leftPadding: ScreenTools.defaultFontPixelWidth
    rightPadding: leftPadding
    checkable: false
    onCheckedChanged: checkable = false

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    background: Rectangle {
        color: control.checked ? _palette.buttonHighlight : "transparent"
    }

    contentItem: Row {
        spacing: ScreenTools.defaultFontPixelWidth

        OBKVectorImage {
            anchors.verticalCenter: parent.verticalCenter
            width: ScreenTools.defaultFontPixelHeight * 2
            height: width
            source: control.icon.source
            visible: control.logo
        }

        OBKColoredImage {
            anchors.verticalCenter: parent.verticalCenter
            width: ScreenTools.defaultFontPixelHeight * 2
            height: width
            source: control.icon.source
            color: control._contentColor
            visible: !control.logo
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font.pointSize: ScreenTools.defaultFontPointSize
            font.family: ScreenTools.normalFontFamily
            color: control._contentColor
            visible: text !== ""
        }
    }
}
