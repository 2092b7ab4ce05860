import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

Button {
    id: control

    property bool primary: false
    property bool showBorder: _palette.globalTheme === OBKPalette.Light
    property real backRadius: ScreenTools.defaultBorderRadius
    property real heightFactor: 0.5
    property string iconSource: ""
    property int fontWeight: Font.Normal
    property real pointSize: ScreenTools.defaultFontPointSize
    property real iconHeight: _label.height * 1.5

    property alias wrapMode: _label.wrapMode
    property alias horizontalAlignment: _label.horizontalAlignment
    property alias backgroundColor: _background.color
    property alias textColor: _label.color

    readonly property bool _highlighted: enabled && (pressed || checked)
    readonly property bool _showIcon: iconSource !== ""
    readonly property real _verticalPadding: Math.round(ScreenTools.defaultFontPixelHeight * heightFactor)
        - (_showIcon ? (iconHeight - ScreenTools.defaultFontPixelHeight) / 2 : 0)

    hoverEnabled: !ScreenTools.isMobile
    focusPolicy: Qt.ClickFocus
    leftPadding: ScreenTools.defaultFontPixelWidth * 2
    rightPadding: leftPadding
    topPadding: _verticalPadding
    bottomPadding: _verticalPadding

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    background: Rectangle {
        id: _background
        implicitWidth: ScreenTools.implicitButtonWidth
        implicitHeight: ScreenTools.implicitButtonHeight
        radius: control.backRadius
        color: control.primary ? _palette.primaryButton : _palette.button
        border.width: control.showBorder ? 1 : 0
        border.color: _palette.buttonBorder

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: _palette.buttonHighlight
            opacity: control._highlighted ? 1 : (control.enabled && control.hovered ? 0.2 : 0)
        }
    }

    contentItem: Item {
        implicitWidth: _content.implicitWidth
        implicitHeight: _content.implicitHeight

        Row {
            id: _content
            anchors.centerIn: parent
            spacing: ScreenTools.defaultFontPixelWidth

            OBKColoredImage {
                anchors.verticalCenter: parent.verticalCenter
                width: control.iconHeight
                height: control.iconHeight
                source: control.iconSource
                color: _label.color
                visible: control._showIcon
            }

            Text {
                id: _label
                anchors.verticalCenter: parent.verticalCenter
                // A wrapping label breaks its lines at the button's width instead of running past it.
                width: control.wrapMode === Text.NoWrap
                       ? implicitWidth
                       : Math.min(implicitWidth, control.availableWidth - (control._showIcon ? control.iconHeight + _content.spacing : 0))
                horizontalAlignment: Text.AlignHCenter
                text: control.text
                antialiasing: true
                font.pointSize: control.pointSize
                font.family: ScreenTools.normalFontFamily
                font.weight: control.fontWeight
                color: control._highlighted ? _palette.buttonHighlightText
                                            : (control.primary ? _palette.primaryButtonText : _palette.buttonText)
                visible: control.text !== ""
            }
        }
    }
}
