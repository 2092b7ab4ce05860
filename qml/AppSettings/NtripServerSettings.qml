import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The caster's address and credentials; fixed while the connection is on.
SettingsGroupLayout {
    id: root
    readonly property var _ntrip: Orbisk.settingsManager.ntripSettings
    readonly property var _manager: Orbisk.ntripManager
    readonly property bool _connectOn: _ntrip.ntripServerConnectEnabled.rawValue

    function _heading(text) {
        return qsTranslate("NTRIP.SettingsUI.json", text)
    }

    objectName: "settingsGroup_NTRIPServer"
    heading: _heading("Server Settings")
    enabled: !root._connectOn

    SettingsFactRow { fact: root._ntrip.ntripServerHostAddress; kind: "field" }
    SettingsFactRow { fact: root._ntrip.ntripServerPort; kind: "field" }
    SettingsFactRow { fact: root._ntrip.ntripUsername; kind: "field" }
    SettingsFactRow { fact: root._ntrip.ntripPassword; kind: "field" }
    SettingsFactRow { fact: root._ntrip.ntripUseTls }
    SettingsFactRow { fact: root._ntrip.ntripAllowSelfSignedCerts; controlEnabled: root._ntrip.ntripUseTls.rawValue }
}
