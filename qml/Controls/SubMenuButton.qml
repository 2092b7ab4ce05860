import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

// An entry of a setup menu: image, then label; the image is red while the
// entry's setup is not complete. The user sets `checked`.
Button {
    id: control

    property bool setupComplete: true
    property var imageColor: undefined
    property string imageResource: "/qmlimages/subMenuButtonImage.png"
    property bool largeSize: false
    property bool showHighlight: pressed || checked
    property size sourceSize: Qt.size(ScreenTools.defaultFontPixelHeight * 2, ScreenTools.defaultFontPixelHeight * 2)
    property ButtonGroup buttonGroup: null

    readonly property color _labelColor: showHighlight ? _palette.buttonHighlightText : _palette.buttonText

    text: "Button"
    implicitHeight: ScreenTools.defaultFontPixelHeight * 2.5
    checkable: false
    onCheckedChanged: checkable = false
    onButtonGroupChanged: {
        if (buttonGroup) {
            buttonGroup.addButton(control)
        }
    }

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    background: Rectangle {
        color: _palette.windowShade

        Rectangle {
            anchors.fill: parent
            color: _palette.buttonHighlight
            opacity: control.showHighlight ? 1 : (control.enabled && control.hovered ? 0.2 : 0)
        }
    }

    contentItem: Item {
        implicitWidth: _image.width + _label.implicitWidth + ScreenTools.defaultFontPixelWidth * 2
        implicitHeight: control.implicitHeight

        OBKColoredImage {
            id: _image
            anchors.left: parent.left
            anchors.leftMargin: ScreenTools.defaultFontPixelWidth
            anchors.verticalCenter: parent.verticalCenter
            width: ScreenTools.defaultFontPixelHeight * 2
            height: width
            source: control.imageResource
            color: control.imageColor !== undefined ? control.imageColor
                                                    : (control.setupComplete ? control._labelColor : "red")
        }

        Text {
            id: _label
            anchors.left: _image.right
            anchors.leftMargin: ScreenTools.defaultFontPixelWidth
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font.pointSize: control.largeSize ? ScreenTools.largeFontPointSize : ScreenTools.defaultFontPointSize
            font.family: ScreenTools.normalFontFamily
            color: control._labelColor
        }
    }
}
