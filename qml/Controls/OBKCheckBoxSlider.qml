import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

// An on/off switch with its label on the left.
AbstractButton {
    id: control

    checkable: true
    padding: 0
    hoverEnabled: !ScreenTools.isMobile
    focusPolicy: Qt.ClickFocus

    readonly property bool _highlighted: enabled && (pressed || checked)

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    contentItem: Item {
        implicitWidth: (_label.visible ? _label.implicitWidth + ScreenTools.defaultFontPixelWidth : 0) + _pill.width
        implicitHeight: Math.max(_label.implicitHeight, _pill.height)

        OBKLabel {
            id: _label
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            visible: text !== ""
        }

        Rectangle {
            id: _pill
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            height: ScreenTools.defaultFontPixelHeight
            width: height * 2
            radius: height / 2
            color: control.checked ? _palette.buttonHighlight : _palette.button
            border.width: _palette.globalTheme === OBKPalette.Light ? 1 : 0
            border.color: _palette.buttonBorder

            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: _palette.buttonHighlight
                opacity: control._highlighted ? 1 : (control.enabled && control.hovered ? 0.2 : 0)
            }

            Rectangle {
                objectName: "knob"
                width: parent.height - 4
                height: width
                radius: width / 2
                anchors.verticalCenter: parent.verticalCenter
                x: control.checked ? parent.width - width - 2 : 2
                color: _palette.buttonText
            }
        }
    }
}
