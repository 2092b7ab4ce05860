import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The caster's mountpoints, one row each, with a button to choose one.
ListView {
    id: root

    property string selectedMountpoint: ""

    signal mountpointSelected(string mountpoint)

    OBKPalette { id: _palette }

    implicitHeight: Math.min(contentHeight, ScreenTools.defaultFontPixelHeight * 20)
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { }

    delegate: Rectangle {
        id: _row
        required property int index
        required property string mountpoint
        required property string format
        required property string navSystem
        required property string country
        required property int bitrate
        required property real distanceKm
        readonly property bool selected: mountpoint === root.selectedMountpoint

        objectName: "ntripMountpoint_" + mountpoint
        width: ListView.view.width
        implicitHeight: _rowLayout.implicitHeight + ScreenTools.defaultFontPixelHeight / 2
        color: selected ? _palette.buttonHighlight : (index % 2 ? _palette.windowShade : _palette.window)

        RowLayout {
            id: _rowLayout
            anchors.fill: parent
            anchors.margins: ScreenTools.defaultFontPixelWidth / 2
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                OBKLabel {
                    objectName: "ntripMountpointName"
                    font.bold: true
                    color: _row.selected ? _palette.buttonHighlightText : _palette.text
                    text: _row.mountpoint
                    OBKLabel {
                        anchors.left: parent.right
                        anchors.leftMargin: ScreenTools.defaultFontPixelWidth / 2
                        anchors.baseline: parent.baseline
                        visible: _row.selected
                        font.pointSize: ScreenTools.smallFontPointSize
                        color: parent.color
                        text: qsTr("(selected)")
                    }
                }
                OBKLabel {
                    objectName: "ntripMountpointDetails"
                    font.pointSize: ScreenTools.smallFontPointSize
                    color: _row.selected ? _palette.buttonHighlightText : _palette.text
                    text: {
                        const parts = [_row.format, _row.navSystem, _row.country].filter(part => part !== "")
                        if (_row.bitrate > 0) {
                            parts.push(_row.bitrate + " bps")
                        }
                        if (_row.distanceKm >= 0) {
                            parts.push(_row.distanceKm.toFixed(1) + " km")
                        }
                        return parts.join(" · ")
                    }
                }
            }
            OBKButton {
                objectName: "ntripSelect_" + _row.mountpoint
                text: _row.selected ? qsTr("Selected") : qsTr("Select")
                enabled: !_row.selected
                onClicked: root.mountpointSelected(_row.mountpoint)
            }
        }
    }
}
