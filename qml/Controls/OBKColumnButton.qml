import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

// A button with its icon above the text.
OBKButton {
    id: control

    OBKPalette { id: _columnPalette; colorGroupEnabled: control.enabled }

    background: Rectangle {
        color: control._highlighted ? _columnPalette.buttonHighlight : _columnPalette.button
        radius: control.backRadius
        border.width: control.showBorder ? 1 : 0
        border.color: _columnPalette.buttonText
    }

    contentItem: Item {
        implicitWidth: Math.max(control._showIcon ? _label.height : 0, _label.implicitWidth) * 1.1
        implicitHeight: control._showIcon ? _label.height * 2.5 : _label.height

        OBKColoredImage {
            anchors.top: parent.top
            anchors.bottom: _label.top
            anchors.horizontalCenter: parent.horizontalCenter
            width: height
            source: control.iconSource
            color: _columnPalette.text
            visible: control._showIcon
        }

        Text {
            id: _label
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: control._showIcon ? parent.bottom : undefined
            anchors.verticalCenter: control._showIcon ? undefined : parent.verticalCenter
            text: control.text
            antialiasing: true
            font.pointSize: control.pointSize
            font.family: ScreenTools.normalFontFamily
            font.weight: control.fontWeight
            color: control._highlighted ? _columnPalette.buttonHighlightText : _columnPalette.buttonText
        }
    }
}
