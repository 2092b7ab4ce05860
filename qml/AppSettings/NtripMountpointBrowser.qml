import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The mountpoint, typed or chosen from the caster's source table.
SettingsGroupLayout {
    id: root
    readonly property var _ntrip: Orbisk.settingsManager.ntripSettings
    readonly property var _manager: Orbisk.ntripManager
    readonly property bool _connectOn: _ntrip.ntripServerConnectEnabled.rawValue
    readonly property var _table: _manager ? _manager.sourceTableController : null
    // NTRIPSourceTableController::FetchStatus
    readonly property int _fetchInProgress: 1
    readonly property int _fetchFailed: 3

    OBKPalette { id: _palette }

    function _heading(text) {
        return qsTranslate("NTRIP.SettingsUI.json", text)
    }

    objectName: "settingsGroup_NTRIPMountpoint"
    heading: qsTr("Mountpoint")

    RowLayout {
        Layout.fillWidth: true
        spacing: ScreenTools.defaultFontPixelWidth
        SettingsFactRow {
            Layout.fillWidth: true
            fact: root._ntrip.ntripMountpoint
            kind: "field"
            controlEnabled: !root._connectOn
        }
        OBKButton {
            objectName: "ntripBrowseButton"
            text: qsTr("Browse")
            enabled: !root._connectOn && root._ntrip.ntripServerHostAddress.rawValue !== ""
                     && root._table !== null && root._table.fetchStatus !== root._fetchInProgress
            onClicked: root._manager.fetchMountpoints()
        }
    }
    OBKLabel {
        visible: root._table !== null && root._table.fetchStatus === root._fetchInProgress
        text: qsTr("Fetching mountpoints…")
        color: "orange"
    }
    OBKLabel {
        objectName: "ntripBrowseError"
        Layout.fillWidth: true
        visible: root._table !== null && root._table.fetchStatus === root._fetchFailed
        text: root._table ? root._table.fetchError : ""
        color: "red"
        wrapMode: Text.WordWrap
    }
    Repeater {
        objectName: "ntripMountpointList"
        model: root._table ? root._table.mountpointModel : null
        delegate: Rectangle {
            id: _row
            required property int index
            required property string mountpoint
            required property string format
            required property string navSystem
            required property string country
            required property int bitrate
            required property real distanceKm
            readonly property bool selected: mountpoint === root._ntrip.ntripMountpoint.rawValue

            objectName: "ntripMountpoint_" + mountpoint
            Layout.fillWidth: true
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
                        font.bold: true
                        color: _row.selected ? _palette.buttonHighlightText : _palette.text
                        text: _row.mountpoint + (_row.selected ? " " + qsTr("(selected)") : "")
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
                    onClicked: root._manager.selectMountpoint(_row.mountpoint)
                }
            }
        }
    }
}
