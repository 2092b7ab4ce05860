import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

// Hold to confirm: the action runs only once the button was held for the delay.
DelayButton {
    id: control

    property bool showBorder: _palette.globalTheme === OBKPalette.Light
    property real backRadius: ScreenTools.defaultBorderRadius
    property real heightFactor: 0.5
    property int fontWeight: Font.Normal
    property real pointSize: ScreenTools.defaultFontPointSize
    property int defaultDelay: 500

    property alias wrapMode: _label.wrapMode
    property alias horizontalAlignment: _label.horizontalAlignment
    property alias backgroundColor: _background.color
    property alias textColor: _label.color

    readonly property bool _highlighted: enabled && pressed
    property bool _activated: false
    property bool _showHelp: false

    delay: defaultDelay
    hoverEnabled: !ScreenTools.isMobile
    focusPolicy: Qt.ClickFocus
    leftPadding: ScreenTools.defaultFontPixelWidth * 2
    rightPadding: leftPadding
    topPadding: Math.round(ScreenTools.defaultFontPixelHeight * heightFactor)
    bottomPadding: topPadding

    transition: Transition {
        NumberAnimation { duration: control.delay * (control.pressed ? 1.0 - control.progress : 0.3 * control.progress) }
    }

    onPressed: _activated = false
    onActivated: {
        _activated = true
        _showHelp = false
    }
    onReleased: {
        _showHelp = !_activated
        if (_showHelp) {
            _helpTimer.restart()
        }
    }

    Timer {
        id: _helpTimer
        interval: 3000
        onTriggered: control._showHelp = false
    }

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    background: Rectangle {
        id: _background
        implicitWidth: Math.max(ScreenTools.implicitButtonWidth, control._showHelp ? _help.implicitWidth + ScreenTools.defaultFontPixelWidth * 2 : 0)
        implicitHeight: ScreenTools.implicitButtonHeight
        radius: control.backRadius
        color: _palette.button
        border.width: control.showBorder ? 1 : 0
        border.color: _palette.buttonBorder
        clip: true

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: _palette.buttonHighlight
            opacity: control._highlighted ? 1 : (control.enabled && control.hovered ? 0.2 : 0)
        }

        OBKColoredImage {
            height: parent.height * 0.6
            width: height
            anchors.verticalCenter: parent.verticalCenter
            x: (parent.width - width) * control.progress
            source: "qrc:/res/chevron-double-right.svg"
            color: _label.color
            opacity: control.pressed ? 0.75 : 0.2
        }

        Text {
            id: _help
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            text: qsTr("Hold to Confirm")
            font.pointSize: ScreenTools.smallFontPointSize
            font.family: ScreenTools.normalFontFamily
            color: _label.color
            visible: control._showHelp
        }
    }

    contentItem: Text {
        id: _label
        text: control.text
        antialiasing: true
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pointSize: control.pointSize
        font.family: ScreenTools.normalFontFamily
        font.weight: control.fontWeight
        color: control._highlighted ? _palette.buttonHighlightText : _palette.buttonText
    }
}
