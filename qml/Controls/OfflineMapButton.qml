import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// One offline tile set in the list of sets: name, size, state dot and a chevron.
Button {
    id: control

    property var tileSet: null
    property var currentSet: null
    property bool complete: false
    property int tiles: 0
    property string size

    readonly property bool _highlighted: pressed || hovered || checked

    autoExclusive: true
    hoverEnabled: true
    implicitHeight: ScreenTools.defaultFontPixelHeight * 4

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    background: Rectangle {
        color: control._highlighted ? _palette.buttonHighlight : _palette.button
        border.width: _palette.globalTheme === OBKPalette.Light ? 1 : 0
        border.color: _palette.buttonText
    }

    contentItem: RowLayout {
        spacing: ScreenTools.defaultFontPixelWidth

        OBKLabel {
            Layout.preferredWidth: control.width * 0.4
            text: control.text
            maximumLineCount: 2
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            color: control._highlighted ? _palette.buttonHighlightText : _palette.buttonText
        }
        OBKLabel {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignRight
            text: control.size + (control.tiles > 0 ? " (" + control.tiles + qsTr(" tiles") + ")" : "")
            color: control._highlighted ? _palette.buttonHighlightText : _palette.buttonText
        }
        Rectangle {
            objectName: "offlineSetStatus"
            width: ScreenTools.defaultFontPixelHeight / 2
            height: width
            radius: width / 2
            color: control.complete ? "#31f55b" : "#fc5656"
            visible: control.size !== ""
        }
        OBKColoredImage {
            Layout.preferredWidth: ScreenTools.defaultFontPixelHeight
            Layout.preferredHeight: ScreenTools.defaultFontPixelHeight
            source: "/res/buttonRight.svg"
            color: control._highlighted ? _palette.buttonHighlightText : _palette.buttonText
        }
    }
}
