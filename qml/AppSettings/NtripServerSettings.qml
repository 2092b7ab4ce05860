import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The caster's address and credentials; fixed while the connection is on, except after it failed
// (a refused login, settings that do not hold), when they are there to be corrected.
SettingsGroupLayout {
    id: root
    readonly property var _ntrip: Orbisk.settingsManager.ntripSettings
    readonly property var _manager: Orbisk.ntripManager
    readonly property bool _connectOn: _ntrip.ntripServerConnectEnabled.rawValue
    // NTRIPManager::Error is 4.
    readonly property bool _locked: _connectOn && !(_manager !== null && _manager.connectionStatus === 4)

    function _heading(text) {
        return qsTranslate("NTRIP.SettingsUI.json", text)
    }

    objectName: "settingsGroup_NTRIPServer"
    heading: _heading("Server Settings")
    enabled: !root._locked

    SettingsRow {
        fact: root._ntrip.ntripServerHostAddress
        LabelledFactTextField {
            Layout.fillWidth: true
            label: root._ntrip.ntripServerHostAddress.label
            fact: root._ntrip.ntripServerHostAddress
            textField.objectName: "ntripHostField"
        }
    }
    SettingsFactRow { fact: root._ntrip.ntripServerPort; kind: "field" }
    SettingsFactRow { fact: root._ntrip.ntripUsername; kind: "field" }
    SettingsRow {
        fact: root._ntrip.ntripPassword
        RowLayout {
            Layout.fillWidth: true
            spacing: ScreenTools.defaultFontPixelWidth
            LabelledFactTextField {
                id: _password
                property bool shown: false
                Layout.fillWidth: true
                label: root._ntrip.ntripPassword.label
                fact: root._ntrip.ntripPassword
                textField.objectName: "ntripPasswordField"
                textField.echoMode: shown ? TextInput.Normal : TextInput.Password
                // Sized for the password rather than its text: the dots are wider than letters.
                textFieldPreferredWidth: ScreenTools.defaultFontPixelWidth * 20
            }
            OBKButton {
                objectName: "ntripPasswordShowButton"
                text: _password.shown ? qsTr("Hide") : qsTr("Show")
                onClicked: _password.shown = !_password.shown
            }
        }
    }
    SettingsRow {
        fact: root._ntrip.ntripUseTls
        FactCheckBoxSlider {
            objectName: "ntripUseTlsSwitch"
            text: root._ntrip.ntripUseTls.label
            fact: root._ntrip.ntripUseTls
        }
    }
    SettingsRow {
        fact: root._ntrip.ntripAllowSelfSignedCerts
        FactCheckBoxSlider {
            objectName: "ntripAcceptSelfSignedSwitch"
            enabled: root._ntrip.ntripUseTls.rawValue
            text: root._ntrip.ntripAllowSelfSignedCerts.label
            fact: root._ntrip.ntripAllowSelfSignedCerts
        }
    }
}
