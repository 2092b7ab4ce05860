import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// An entry of a settings list, optionally with a chevron that expands it.
Button {
    id: control

    property color textColor: checked || pressed ? _palette.buttonHighlightText : _palette.buttonText
    property bool expandable: false
    property bool expanded: false
    // The icon's tint; ConfigButton turns it red.
    property color _iconColor: textColor

    signal toggleExpand

    padding: ScreenTools.defaultFontPixelWidth * 0.75
    hoverEnabled: !ScreenTools.isMobile
    autoExclusive: true
    checkable: true

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    background: Rectangle {
        color: _palette.buttonHighlight
        radius: ScreenTools.defaultFontPixelWidth / 2
        opacity: control.checked || control.pressed ? 1 : (control.enabled && control.hovered ? 0.2 : 0)
    }

    contentItem: RowLayout {
        spacing: ScreenTools.defaultFontPixelWidth

        OBKColoredImage {
            Layout.preferredWidth: ScreenTools.defaultFontPixelHeight
            Layout.preferredHeight: ScreenTools.defaultFontPixelHeight
            source: control.icon.source
            color: control._iconColor
            visible: source.toString() !== ""
        }

        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignLeft
            text: control.text
            font.pointSize: ScreenTools.defaultFontPointSize
            font.family: ScreenTools.normalFontFamily
            color: control.textColor
        }

        OBKColoredImage {
            id: _chevron
            objectName: "expandChevron"
            Layout.preferredWidth: ScreenTools.defaultFontPixelHeight * 0.75
            Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 0.75
            source: "/InstrumentValueIcons/cheveron-right.svg"
            color: control.textColor
            rotation: control.expanded ? 90 : 0
            visible: control.expandable

            MouseArea {
                anchors.fill: parent
                anchors.margins: -ScreenTools.defaultFontPixelWidth
                onClicked: control.toggleExpand()
            }
        }
    }
}
