import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls
import Orbisk.GPS.NTRIP

// The mountpoint, typed or chosen from the caster's source table.
SettingsGroupLayout {
    id: root
    readonly property var _ntrip: Orbisk.settingsManager.ntripSettings
    readonly property var _manager: Orbisk.ntripManager
    readonly property bool _connectOn: _ntrip.ntripServerConnectEnabled.rawValue
    // Fixed while the connection is on, except after it failed (an unknown mountpoint among others):
    // NTRIPManager::Error is 4.
    readonly property bool _locked: _connectOn && !(_manager !== null && _manager.connectionStatus === 4)
    readonly property var _table: _manager ? _manager.sourceTableController : null
    // NTRIPSourceTableController::FetchStatus
    readonly property int _fetchInProgress: 1
    readonly property int _fetchFailed: 3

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
            controlEnabled: !root._locked
        }
        // Level with the field, which stands beside the fact's name at the row's top.
        OBKButton {
            objectName: "ntripBrowseButton"
            Layout.alignment: Qt.AlignTop
            text: qsTr("Browse")
            enabled: !root._locked && root._ntrip.ntripServerHostAddress.rawValue !== ""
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
    NTRIPMountpointList {
        objectName: "ntripMountpointList"
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
        visible: count > 0
        model: root._table ? root._table.mountpointModel : null
        selectedMountpoint: root._ntrip.ntripMountpoint.rawValue
        onMountpointSelected: mountpoint => root._manager.selectMountpoint(mountpoint)
    }
}
