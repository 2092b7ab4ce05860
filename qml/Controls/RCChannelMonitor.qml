import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The radio's channels as bars from 800 to 2200 µs, one row per channel of the vehicle.
Item {
    id: root

    property bool twoColumn: false

    readonly property int _pwmMin: 800
    readonly property int _pwmMax: 2200
    readonly property int _pwmRange: _pwmMax - _pwmMin

    implicitWidth: _column.implicitWidth
    implicitHeight: _column.implicitHeight

    OBKPalette { id: _palette; colorGroupEnabled: root.enabled }

    RCChannelMonitorController { id: _controller }

    ColumnLayout {
        id: _column
        anchors.left: parent.left
        anchors.right: parent.right

        OBKLabel { text: qsTr("Channel Monitor") }

        GridLayout {
            objectName: "rcChannelMonitor_grid"
            Layout.fillWidth: true
            columns: root.twoColumn ? 4 : 2
            columnSpacing: ScreenTools.defaultFontPixelWidth

            Repeater {
                model: _controller.channelCount

                delegate: RowLayout {
                    id: _row
                    objectName: "rcChannelMonitor_row_" + (index + 1)
                    Layout.fillWidth: true
                    Layout.columnSpan: 2

                    property int rcValue: 1500
                    readonly property bool mapped: rcValue !== 0 && rcValue !== 65535

                    Connections {
                        target: _controller
                        function onChannelValueChanged(channel, rcValue) {
                            if (channel === index) {
                                _row.rcValue = rcValue
                            }
                        }
                    }

                    OBKLabel {
                        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 3
                        text: index + 1
                    }

                    Item {
                        id: _bar
                        objectName: "rcChannelMonitor_bar"
                        Layout.fillWidth: true
                        Layout.preferredHeight: ScreenTools.defaultFontPixelHeight
                        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 20

                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width
                            height: parent.height / 2
                            color: _palette.window
                            border.color: _palette.text
                        }

                        // The centre mark.
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: ScreenTools.defaultFontPixelWidth / 2
                            height: parent.height
                            color: _palette.window
                        }

                        Rectangle {
                            objectName: "rcChannelMonitor_indicator"
                            visible: _row.mapped
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.height * 0.75
                            height: width
                            radius: width / 2
                            color: _palette.text
                            x: Math.max(0, Math.min(1, (_row.rcValue - root._pwmMin) / root._pwmRange)) * parent.width - width / 2
                        }

                        OBKLabel {
                            anchors.fill: parent
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            objectName: "rcChannelMonitor_notMapped"
                            visible: !_row.mapped
                            text: qsTr("Not Mapped")
                        }
                    }
                }
            }
        }
    }
}
