import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The caster connection: its state, a button that turns it on and off, and what it delivers.
SettingsGroupLayout {
    id: root
    readonly property var _ntrip: Orbisk.settingsManager.ntripSettings
    readonly property var _manager: Orbisk.ntripManager
    readonly property bool _connectOn: _ntrip.ntripServerConnectEnabled.rawValue
    readonly property var _stats: _manager ? _manager.connectionStats : null
    readonly property var _rtcm: _manager ? _manager.rtcmMavlink : null
    // NTRIPManager::ConnectionStatus
    readonly property int _disconnected: 0
    readonly property int _connecting: 1
    readonly property int _connected: 2
    readonly property int _reconnecting: 3
    readonly property int _error: 4
    readonly property int _status: _manager ? _manager.connectionStatus : _disconnected
    readonly property bool _isConnected: _status === _connected

    OBKPalette { id: _palette }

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

    function _heading(text) {
        return qsTranslate("NTRIP.SettingsUI.json", text)
    }

    objectName: "settingsGroup_NTRIPConnection"
    heading: _heading("Connection")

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
        // The status and the chips below wrap in the card's width rather than widening it: a
        // wider card moves the button under the pointer.
        OBKLabel {
            objectName: "ntripStatusText"
            Layout.fillWidth: true
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 20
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
            onClicked: {
                if (root._status === root._error && root._connectOn) {
                    // A failed connection stays switched on: off and on again within the
                    // manager's settings debounce is one fresh start, from the settings as they
                    // are now.
                    root._ntrip.ntripServerConnectEnabled.rawValue = false
                    root._ntrip.ntripServerConnectEnabled.rawValue = true
                } else {
                    root._ntrip.ntripServerConnectEnabled.rawValue = !root._connectOn
                }
            }
        }
    }

    ColumnLayout {
        objectName: "ntripConnectionStatus"
        Layout.fillWidth: true
        spacing: ScreenTools.defaultFontPixelHeight / 2
        visible: root._status !== root._disconnected

        OBKLabel {
            objectName: "ntripStaleNotice"
            Layout.fillWidth: true
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 20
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
        Flow {
            objectName: "ntripMessageTypes"
            Layout.fillWidth: true
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 20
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
            objectName: "ntripUsageWarning"
            Layout.fillWidth: true
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 20
            visible: root._isConnected && root._stats !== null && root._stats.bytesReceived > 50 * 1024 * 1024
            text: root._stats ? qsTr("Warning: Data usage: %1 — consider connection costs").arg(root._size(root._stats.bytesReceived)) : ""
            color: _palette.warningText
            wrapMode: Text.WordWrap
            font.pointSize: ScreenTools.smallFontPointSize
        }
        OBKLabel {
            visible: root._isConnected && root._rtcm !== null && root._rtcm.totalBytesSent > 0
            text: root._rtcm ? qsTr("To Vehicle") + ": " + root._size(root._rtcm.totalBytesSent)
                               + " (" + root._rtcm.bandwidthKBps.toFixed(1) + " KB/s)" : ""
        }
        OBKLabel {
            objectName: "ntripGgaSource"
            visible: root._isConnected && root._manager !== null && root._manager.ggaSource !== ""
            text: qsTr("GGA Source") + ": " + (root._manager ? root._manager.ggaSource : "")
        }
        OBKLabel {
            objectName: "ntripSecurityWarning"
            Layout.fillWidth: true
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 20
            visible: root._isConnected && root._manager !== null && root._manager.securityWarning !== ""
            text: root._manager ? root._manager.securityWarning : ""
            color: "orange"
            wrapMode: Text.WordWrap
            font.pointSize: ScreenTools.smallFontPointSize
        }
        OBKLabel {
            objectName: "ntripErrorText"
            Layout.fillWidth: true
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 20
            visible: root._status === root._error && text !== ""
            text: root._manager ? root._manager.statusMessage : ""
            color: "red"
            wrapMode: Text.WordWrap
            font.pointSize: ScreenTools.smallFontPointSize
        }
    }
}
