import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// One cell per button of the joystick, lit while the button is held (raw presses).
Flow {
    id: root
    objectName: "joystickButtonMonitor"
    spacing: ScreenTools.defaultFontPixelWidth / 2

    required property var joystick

    OBKPalette { id: _palette }

    Connections {
        target: root.joystick
        function onRawButtonPressedChanged(index, pressed) {
            if (index >= 0 && index < cells.count) {
                cells.itemAt(index).pressed = pressed
            }
        }
    }

    Repeater {
        id: cells
        model: root.joystick.buttonCount
        delegate: Rectangle {
            property bool pressed: false
            width: ScreenTools.defaultFontPixelHeight * 1.5
            height: width
            border.width: 1
            border.color: _palette.buttonText
            color: pressed ? _palette.buttonHighlight : _palette.button
            OBKLabel {
                anchors.centerIn: parent
                text: String(index)
                color: parent.pressed ? _palette.buttonHighlightText : _palette.buttonText
            }
        }
    }
}
