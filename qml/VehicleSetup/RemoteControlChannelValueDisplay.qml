import QtQuick

import OBK
import Orbisk
import Orbisk.Controls

// One channel value on a bar that overshoots the range by a fifth of its half on each side.
Item {
    id: root
    height: ScreenTools.defaultFontPixelHeight

    enum Mode { RawValue, MappedValue }

    required property int channelValueMin
    required property int channelValueMax
    required property int mode
    property bool channelMapped: false
    property int channelValue: channelValueMin + (channelValueMax - channelValueMin) / 2
    property int deadbandValue: 0
    property bool deadbandEnabled: false

    readonly property int _halfRange: Math.floor((channelValueMax - channelValueMin) / 2)
    readonly property int _overshoot: Math.floor(_halfRange * 0.2)
    readonly property int _barStart: channelValueMin - _overshoot
    readonly property int _barLength: (channelValueMax + _overshoot) - _barStart
    readonly property int _clampedValue: Math.max(_barStart, Math.min(_barStart + _barLength, channelValue))
    readonly property bool _showIndicator: mode === RemoteControlChannelValueDisplay.RawValue || channelMapped

    Component.onCompleted: {
        if (mode === RemoteControlChannelValueDisplay.RawValue && channelMapped) {
            console.warn("RemoteControlChannelValueDisplay: channelMapped should not be true in Raw Value mode")
            channelMapped = false
        }
    }

    OBKPalette { id: _palette }

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: parent.height / 2
        color: _palette.windowShade
    }

    Rectangle {
        objectName: "deadbandBand"
        anchors.centerIn: parent
        visible: root.deadbandEnabled && root.deadbandValue > 0
        height: parent.height
        width: Math.min(1, 2 * root.deadbandValue / Math.max(1, root.channelValueMax - root.channelValueMin)) * (parent.width / 1.2)
        radius: ScreenTools.defaultFontPixelHeight / 4
        color: _palette.buttonHighlight
        opacity: 0.35
    }

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 1
        height: parent.height
        color: _palette.window
    }

    OBKLabel {
        anchors.centerIn: parent
        visible: root.mode === RemoteControlChannelValueDisplay.MappedValue && !root.channelMapped
        text: qsTr("Not Mapped")
    }

    Rectangle {
        objectName: "valueIndicator"
        visible: root._showIndicator
        width: root.height * 0.75
        height: width
        radius: width / 2
        color: _palette.text
        anchors.verticalCenter: parent.verticalCenter
        x: (root._clampedValue - root._barStart) / Math.max(1, root._barLength) * root.width - width / 2
    }
}
