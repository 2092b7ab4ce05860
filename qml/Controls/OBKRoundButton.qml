import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

Item {
    id: control

    signal clicked

    property alias buttonImage: _icon.source
    property real radius: ScreenTools.isMobile ? ScreenTools.defaultFontPixelHeight * 1.75 : ScreenTools.defaultFontPixelHeight * 1.25
    property bool rotateImage: false
    property bool lightBorders: true
    property bool checked: false
    property ButtonGroup buttonGroup: null

    width: radius * 2
    height: radius * 2

    onButtonGroupChanged: {
        if (buttonGroup) {
            buttonGroup.addButton(control)
        }
    }
    onRotateImageChanged: {
        if (!rotateImage) {
            _icon.rotation = 0
        }
    }

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        border.width: ScreenTools.defaultFontPixelHeight * 0.0625
        border.color: control.lightBorders ? _palette.mapWidgetBorderLight : _palette.mapWidgetBorderDark
        color: control.checked ? _palette.buttonHighlight : _palette.button

        OBKColoredImage {
            id: _icon
            anchors.fill: parent
            anchors.margins: parent.width * 0.2
            color: control.checked ? _palette.buttonHighlightText : _palette.buttonText

            RotationAnimation on rotation {
                running: control.rotateImage
                loops: Animation.Infinite
                from: 0
                to: 360
                duration: 500
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: {
            control.checked = !control.checked
            control.clicked()
        }
    }
}
