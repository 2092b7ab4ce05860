import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The NTRIP client: the caster, its connection state and what it delivers, what goes back up,
// and the other ways corrections reach the vehicles.
SettingsPage {
    id: root
    objectName: "settingsPage_NTRIPRTK"

    // NTRIPManager::ConnectionStatus
    readonly property int _disconnected: 0
    readonly property int _connecting: 1
    readonly property int _connected: 2
    readonly property int _reconnecting: 3
    readonly property int _error: 4

    readonly property var _ntrip: Orbisk.settingsManager.ntripSettings
    readonly property var _manager: Orbisk.ntripManager
    readonly property var _stats: _manager ? _manager.connectionStats : null
    readonly property var _rtcm: _manager ? _manager.rtcmMavlink : null
    readonly property int _status: _manager ? _manager.connectionStatus : _disconnected
    readonly property bool _isConnected: _status === _connected
    readonly property bool _connectOn: _ntrip.ntripServerConnectEnabled.rawValue
    readonly property var _table: _manager ? _manager.sourceTableController : null
    // NTRIPSourceTableController::FetchStatus
    readonly property int _fetchInProgress: 1
    readonly property int _fetchFailed: 3
    readonly property var _sectionFacts: [
        null,
        [_ntrip.ntripServerHostAddress, _ntrip.ntripServerPort, _ntrip.ntripUsername, _ntrip.ntripPassword],
        null,
        [_ntrip.ntripGgaPositionSource, _ntrip.ntripGgaIntervalSec],
        [_ntrip.ntripWhitelist],
        [_ntrip.ntripUdpForwardEnabled, _ntrip.ntripUdpTargetAddress, _ntrip.ntripUdpTargetPort],
        [_ntrip.rtcmUdpInputEnabled, _ntrip.rtcmUdpInputPort, _ntrip.rtcmUdpValidate, _ntrip.rtcmUdpAllowedSender]
    ]

    function sectionVisible(index) {
        const facts = _sectionFacts[index]
        return facts === null || facts.some(fact => fact.userVisible)
    }

    OBKPalette { id: _palette }

    function _heading(text) {
        return qsTranslate("NTRIP.SettingsUI.json", text)
    }

    function _size(bytes) {
        if (bytes < 1024) {
            return bytes + " B"
        }
        if (bytes < 1048576) {
            return (bytes / 1024).toFixed(1) + " KB"
        }
        return (bytes / 1048576).toFixed(1) + " MB"
    }

    function _rate(bytesPerSecond) {
        return bytesPerSecond < 1024 ? bytesPerSecond.toFixed(0) + " B/s" : (bytesPerSecond / 1024).toFixed(1) + " KB/s"
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_NTRIPConnection"
        Layout.fillWidth: true
        heading: root._heading("Connection")
        visible: root.sectionShown(0)

        RowLayout {
            Layout.fillWidth: true
            spacing: ScreenTools.defaultFontPixelWidth

            Rectangle {
                objectName: "ntripStatusDot"
                width: ScreenTools.defaultFontPixelHeight * 0.8
                height: width
                radius: width / 2
                color: !root._manager ? "grey"
                       : root._status === root._connected ? "green"
                       : (root._status === root._connecting || root._status === root._reconnecting) ? "orange"
                       : root._status === root._error ? "red" : "grey"
            }
            OBKLabel {
                objectName: "ntripStatusText"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: !root._manager ? qsTr("Unavailable")
                                     : (root._manager.statusMessage !== "" ? root._manager.statusMessage : qsTr("Disconnected"))
            }
            OBKButton {
                objectName: "ntripConnectButton"
                visible: root._manager !== null
                enabled: root._manager !== null && root._status !== root._connecting
                         && (root._connectOn || root._ntrip.ntripServerHostAddress.rawValue !== "")
                text: root._status === root._connected ? qsTr("Disconnect")
                      : root._status === root._connecting ? qsTr("Connecting…")
                      : root._status === root._reconnecting ? qsTr("Reconnecting…") : qsTr("Connect")
                onClicked: root._ntrip.ntripServerConnectEnabled.rawValue = !root._connectOn
            }
        }

        ColumnLayout {
            objectName: "ntripConnectionStatus"
            Layout.fillWidth: true
            spacing: ScreenTools.defaultFontPixelHeight / 2
            visible: root._status !== root._disconnected

            OBKLabel {
                Layout.fillWidth: true
                visible: root._isConnected && root._stats !== null && root._stats.dataStale
                text: qsTr("Connected but no data received recently")
                color: "orange"
                wrapMode: Text.WordWrap
                font.pointSize: ScreenTools.smallFontPointSize
            }
            OBKLabel {
                visible: root._isConnected && root._ntrip.ntripMountpoint.valueString !== ""
                text: qsTr("Mountpoint") + ": " + root._ntrip.ntripMountpoint.valueString
            }
            OBKLabel {
                visible: root._isConnected && root._stats !== null && root._stats.messagesReceived > 0
                text: qsTr("Messages") + ": " + (root._stats ? root._stats.messagesReceived : 0)
            }
            RowLayout {
                visible: root._isConnected && root._stats !== null && root._stats.messageCountsById.length > 0
                spacing: ScreenTools.defaultFontPixelWidth / 2
                OBKLabel {
                    text: qsTr("Message Types")
                    color: "grey"
                    font.pointSize: ScreenTools.smallFontPointSize
                }
                Repeater {
                    model: root._stats ? root._stats.messageCountsById : []
                    delegate: Rectangle {
                        objectName: "ntripMessageChip"
                        readonly property string label: (modelData[0] === 0 ? qsTr("unknown") : modelData[0]) + " × " + modelData[1]
                        width: _chipText.implicitWidth + ScreenTools.defaultFontPixelWidth * 1.2
                        height: _chipText.implicitHeight + ScreenTools.defaultFontPixelHeight * 0.3
                        radius: height / 2
                        color: _palette.windowShade
                        border.width: 1
                        border.color: _palette.groupBorder
                        OBKLabel {
                            id: _chipText
                            anchors.centerIn: parent
                            text: parent.label
                            font.pointSize: ScreenTools.smallFontPointSize
                        }
                    }
                }
            }
            OBKLabel {
                visible: root._isConnected && root._stats !== null && root._stats.bytesReceived > 0
                text: root._stats ? qsTr("Data Received") + ": " + root._size(root._stats.bytesReceived)
                                    + " (" + root._rate(root._stats.dataRateBytesPerSec) + ")" : ""
            }
            OBKLabel {
                visible: root._isConnected && root._rtcm !== null && root._rtcm.totalBytesSent > 0
                text: root._rtcm ? qsTr("To Vehicle") + ": " + root._size(root._rtcm.totalBytesSent)
                                   + " (" + root._rtcm.bandwidthKBps.toFixed(1) + " KB/s)" : ""
            }
            OBKLabel {
                objectName: "ntripSecurityWarning"
                Layout.fillWidth: true
                visible: root._isConnected && root._manager !== null && root._manager.securityWarning !== ""
                text: root._manager ? root._manager.securityWarning : ""
                color: "orange"
                wrapMode: Text.WordWrap
                font.pointSize: ScreenTools.smallFontPointSize
            }
            OBKLabel {
                objectName: "ntripErrorText"
                Layout.fillWidth: true
                visible: root._status === root._error && text !== ""
                text: root._manager ? root._manager.statusMessage : ""
                color: "red"
                wrapMode: Text.WordWrap
                font.pointSize: ScreenTools.smallFontPointSize
            }
        }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_NTRIPServer"
        Layout.fillWidth: true
        heading: root._heading("Server Settings")
        visible: root.sectionShown(1) && root.sectionVisible(1)
        enabled: !root._connectOn

        SettingsFactRow { fact: root._ntrip.ntripServerHostAddress; kind: "field" }
        SettingsFactRow { fact: root._ntrip.ntripServerPort; kind: "field" }
        SettingsFactRow { fact: root._ntrip.ntripUsername; kind: "field" }
        SettingsFactRow { fact: root._ntrip.ntripPassword; kind: "field" }
        SettingsFactRow { fact: root._ntrip.ntripUseTls }
        SettingsFactRow { fact: root._ntrip.ntripAllowSelfSignedCerts; controlEnabled: root._ntrip.ntripUseTls.rawValue }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_NTRIPMountpoint"
        Layout.fillWidth: true
        heading: qsTr("Mountpoint")
        visible: root.sectionShown(2) && root._ntrip.ntripMountpoint.userVisible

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

    SettingsGroupLayout {
        objectName: "settingsGroup_NTRIPGga"
        Layout.fillWidth: true
        heading: root._heading("GGA Position Reporting")
        visible: root.sectionShown(3) && root.sectionVisible(3)
        SettingsFactRow { fact: root._ntrip.ntripGgaPositionSource; kind: "combo" }
        SettingsFactRow { fact: root._ntrip.ntripGgaIntervalSec; kind: "field" }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_NTRIPOptions"
        Layout.fillWidth: true
        heading: root._heading("Options")
        visible: root.sectionShown(4) && root.sectionVisible(4)
        SettingsFactRow { fact: root._ntrip.ntripWhitelist; kind: "field" }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_NTRIPUdpForward"
        Layout.fillWidth: true
        heading: root._heading("UDP Forwarding")
        visible: root.sectionShown(5) && root.sectionVisible(5)
        SettingsFactRow { fact: root._ntrip.ntripUdpForwardEnabled }
        SettingsFactRow { fact: root._ntrip.ntripUdpTargetAddress; kind: "field"; controlEnabled: root._ntrip.ntripUdpForwardEnabled.rawValue }
        SettingsFactRow { fact: root._ntrip.ntripUdpTargetPort; kind: "field"; controlEnabled: root._ntrip.ntripUdpForwardEnabled.rawValue }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_RTCMUdpInput"
        Layout.fillWidth: true
        heading: root._heading("UDP RTCM Input")
        visible: root.sectionShown(6) && root.sectionVisible(6)
        SettingsFactRow { fact: root._ntrip.rtcmUdpInputEnabled }
        SettingsFactRow { fact: root._ntrip.rtcmUdpInputPort; kind: "field"; controlEnabled: root._ntrip.rtcmUdpInputEnabled.rawValue }
        SettingsFactRow { fact: root._ntrip.rtcmUdpValidate; controlEnabled: root._ntrip.rtcmUdpInputEnabled.rawValue }
        SettingsFactRow { fact: root._ntrip.rtcmUdpAllowedSender; kind: "field"; controlEnabled: root._ntrip.rtcmUdpInputEnabled.rawValue }
        OBKLabel {
            objectName: "rtcmAnySenderWarning"
            Layout.fillWidth: true
            visible: root._ntrip.rtcmUdpAllowedSender.rawValue === ""
            text: qsTr("Any computer on the network can send corrections to the vehicles.")
            color: "orange"
            wrapMode: Text.WordWrap
            font.pointSize: ScreenTools.smallFontPointSize
        }
    }
}
