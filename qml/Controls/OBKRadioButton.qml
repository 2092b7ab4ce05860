import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

RadioButton {
    id: control

    property color textColor: _palette.text

    // The mark at the left edge, as a check box's: the style's padding set radio buttons off from the
    // check boxes and labels above and below them.
    leftPadding: 0
    font.family: ScreenTools.normalFontFamily
    font.pointSize: ScreenTools.defaultFontPointSize
    hoverEnabled: !ScreenTools.isMobile
    focusPolicy: Qt.ClickFocus

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    indicator: Rectangle {
        implicitWidth: ScreenTools.radioButtonIndicatorSize
        implicitHeight: implicitWidth
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: width / 2
        color: control.enabled ? "white" : "transparent"
        border.width: 1
        border.color: _palette.buttonBorder

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: _palette.buttonHighlight
            opacity: control.enabled && control.hovered ? 0.2 : 0
        }

        Rectangle {
            anchors.centerIn: parent
            width: 2 * Math.floor(parent.width / 4) + 1
            height: width
            radius: width / 2
            color: _palette.buttonHighlight
            visible: control.checked
        }
    }

    contentItem: Text {
        leftPadding: control.text === "" ? 0 : control.indicator.width + ScreenTools.defaultFontPixelWidth / 2
        verticalAlignment: Text.AlignVCenter
        text: control.text
        font: control.font
        color: control.textColor
        antialiasing: true
    }
}
