import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// Every channel's raw value, one row per channel.
GridLayout {
    id: root
    columns: twoColumn ? 4 : 2
    columnSpacing: ScreenTools.defaultFontPixelWidth

    required property int channelCount
    required property int channelValueMin
    required property int channelValueMax
    property bool twoColumn: false

    function rawChannelValueChanged(channel, channelValue) {
        const display = displays.itemAt(channel)
        if (display) {
            display.channelValue = Math.max(channelValueMin, Math.min(channelValueMax, channelValue))
        }
    }

    OBKLabel {
        Layout.columnSpan: root.columns
        text: qsTr("Raw Channel Monitor")
    }

    // Until the vehicle reports its channels the heading stood over nothing.
    OBKLabel {
        objectName: "rawChannelNone"
        Layout.row: 1
        Layout.columnSpan: root.columns
        visible: root.channelCount === 0
        text: qsTr("No channel values received from the vehicle yet.")
    }

    Repeater {
        id: labels
        model: root.channelCount
        OBKLabel {
            required property int index
            Layout.row: 1 + (root.twoColumn ? Math.floor(index / 2) : index)
            Layout.column: root.twoColumn ? (index % 2) * 2 : 0
            text: index + 1
        }
    }

    Repeater {
        id: displays
        model: root.channelCount
        RemoteControlChannelValueDisplay {
            required property int index
            objectName: "rawChannel" + index
            Layout.row: 1 + (root.twoColumn ? Math.floor(index / 2) : index)
            Layout.column: root.twoColumn ? (index % 2) * 2 + 1 : 1
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 30
            mode: RemoteControlChannelValueDisplay.RawValue
            channelValueMin: root.channelValueMin
            channelValueMax: root.channelValueMax
        }
    }
}
