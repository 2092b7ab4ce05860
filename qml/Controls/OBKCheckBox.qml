import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

CheckBox {
    id: control

    property color textColor: _palette.buttonText
    property bool textBold: false
    property real textFontPointSize: ScreenTools.defaultFontPointSize
    property ButtonGroup buttonGroup: null

    readonly property bool _noText: text === ""

    leftPadding: 0
    rightPadding: _noText ? 0 : padding
    spacing: _noText ? 0 : ScreenTools.defaultFontPixelWidth
    focusPolicy: Qt.ClickFocus
    hoverEnabled: !ScreenTools.isMobile

    onButtonGroupChanged: {
        if (buttonGroup) {
            buttonGroup.addButton(control)
        }
    }

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        verticalAlignment: Text.AlignVCenter
        text: control.text
        font.pointSize: control.textFontPointSize
        font.bold: control.textBold
        font.family: ScreenTools.normalFontFamily
        color: control.textColor
        antialiasing: true
        visible: !control._noText
    }

    indicator: Rectangle {
        implicitWidth: ScreenTools.implicitCheckBoxHeight
        implicitHeight: implicitWidth
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: ScreenTools.defaultBorderRadius
        color: control.enabled ? "white" : "transparent"
        border.width: 1
        border.color: _palette.buttonBorder
        opacity: control.checkState === Qt.PartiallyChecked ? 0.5 : 1

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: _palette.buttonHighlight
            opacity: control.enabled && control.hovered ? 0.2 : 0
        }

        OBKColoredImage {
            anchors.centerIn: parent
            width: parent.width * 0.75
            height: width
            source: "/qmlimages/checkbox-check.svg"
            color: _palette.buttonHighlight
            visible: control.checked
        }
    }
}
