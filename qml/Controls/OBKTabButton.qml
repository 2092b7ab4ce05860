import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// A tab of an OBKTabBar: its icon or its text, never both.
Button {
    id: control

    property bool primary: false
    property real pointSize: ScreenTools.defaultFontPointSize
    property bool showBorder: _palette.globalTheme === OBKPalette.Light
    property real backRadius: 0
    property real heightFactor: 0.5

    readonly property bool _highlighted: enabled && (pressed || checked)
    readonly property bool _showIcon: icon.source.toString() !== ""
    readonly property var _tabBar: parent
    readonly property bool _showSeparator: _tabBar && _tabBar._showSeparator !== undefined && _tabBar._showSeparator(control)

    Layout.fillWidth: true
    Layout.preferredWidth: _tabBar && _tabBar._tabWidth > 0 ? _tabBar._tabWidth : -1
    checkable: true
    hoverEnabled: !ScreenTools.isMobile
    leftPadding: ScreenTools.defaultFontPixelWidth
    rightPadding: leftPadding
    topPadding: Math.round(ScreenTools.defaultFontPixelHeight * heightFactor)
    bottomPadding: topPadding

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    background: Rectangle {
        implicitWidth: ScreenTools.implicitButtonWidth
        radius: control.backRadius
        color: control._highlighted ? _palette.buttonHighlight : _palette.button
        border.width: control.showBorder ? 1 : 0
        border.color: _palette.buttonBorder

        Rectangle {
            objectName: "tabSeparator"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.topMargin: ScreenTools.defaultFontPixelHeight / 4
            anchors.bottomMargin: anchors.topMargin
            width: 1
            color: Qt.darker(_palette.buttonText, 1.5)
            visible: control._showSeparator
        }
    }

    contentItem: Item {
        implicitWidth: control._showIcon ? _icon.width : _label.implicitWidth
        implicitHeight: control._showIcon ? _icon.height : _label.implicitHeight

        OBKColoredImage {
            id: _icon
            anchors.centerIn: parent
            width: ScreenTools.defaultFontPixelHeight
            height: width
            source: control.icon.source
            color: _label.color
            visible: control._showIcon
        }

        Text {
            id: _label
            anchors.centerIn: parent
            text: control.text
            font.pointSize: control.pointSize
            font.family: ScreenTools.normalFontFamily
            color: control._highlighted ? _palette.buttonHighlightText : _palette.buttonText
            visible: !control._showIcon
        }
    }
}
