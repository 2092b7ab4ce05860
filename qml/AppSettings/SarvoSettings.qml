import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls
import Orbisk.Sarvo

// Signing in to the remote-operations service (two-factor, session conflicts), signing out,
// and the service's options. The password and the code live only in their fields.
SettingsPage {
    id: root
    objectName: "settingsPage_Sarvo"

    property var service: SarvoService

    // SarvoService::State
    readonly property int _loggedOut: 0
    readonly property int _authenticating: 1
    readonly property int _awaiting2FA: 2
    readonly property int _error: 8

    readonly property var _settings: Orbisk.settingsManager.sarvoSettings
    readonly property int _state: service.state
    readonly property bool _isAuthenticating: _state === _authenticating
    readonly property bool _isAwaiting2FA: _state === _awaiting2FA
    readonly property bool _signedOut: _state === _loggedOut || _state === _error
    readonly property bool _sessionActive: !_isAuthenticating && !_isAwaiting2FA && !_signedOut
    readonly property bool _conflict: _state === _error && service.errorType === "session_conflict"
    readonly property string _conflictLastActive: isNaN(service.sessionConflictLastActiveAt)
                                                  ? "" : service.sessionConflictLastActiveAt.toLocaleString(Qt.locale(), Locale.ShortFormat)
    readonly property bool _webrtcAvailable: Orbisk.settingsManager.videoSettings.webrtcAvailable

    function _signIn(force) {
        service.signIn(_settings.username.rawValue, _password.text, force)
    }

    function _submitCode() {
        const code = _code.text
        _code.text = ""
        service.submitTwoFactorCode(code)
    }

    Connections {
        target: root.service
        function onStateChanged() {
            if (root.service.state !== root._authenticating && root.service.errorType !== "session_conflict") {
                _password.text = ""
            }
        }
    }

    OBKPalette { id: _palette }

    SettingsGroupLayout {
        objectName: "settingsGroup_SarvoAccount"
        Layout.fillWidth: true
        heading: qsTr("Account")

        OBKLabel {
            objectName: "sarvoStatusText"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: root._sessionActive ? qsTr("Signed in as %1 (organization %2)").arg(root.service.userDisplayName).arg(root.service.organizationName)
                  : root._isAwaiting2FA ? qsTr("Waiting for the two-factor authentication code")
                  : root._isAuthenticating ? qsTr("Signing in…")
                  : qsTr("Not signed in")
        }

        OBKLabel {
            objectName: "sarvoErrorText"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            visible: root.service.errorMessage !== ""
            color: _palette.warningText
            text: root.service.errorMessage
        }

        ColumnLayout {
            objectName: "sarvoConflictDetails"
            Layout.fillWidth: true
            visible: root._conflict

            OBKLabel {
                visible: root.service.sessionConflictUserAgent !== ""
                text: qsTr("Active session: %1").arg(root.service.sessionConflictUserAgent)
            }
            OBKLabel {
                visible: root._conflictLastActive !== ""
                text: qsTr("Last active: %1").arg(root._conflictLastActive)
            }
            OBKLabel { text: qsTr("Signing in again will end that session.") }
            OBKButton {
                objectName: "sarvoForceSignInButton"
                text: qsTr("End Other Session And Sign In")
                enabled: !root._isAuthenticating && _password.text !== ""
                onClicked: root._signIn(true)
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: root._signedOut
            enabled: !root._isAuthenticating

            LabelledFactTextField {
                objectName: "sarvoUserName"
                Layout.fillWidth: true
                label: root._settings.username.label
                fact: root._settings.username
                // As wide as the password below: a user name is an e-mail address.
                textFieldPreferredWidth: ScreenTools.defaultFontPixelWidth * 30
            }
            RowLayout {
                Layout.fillWidth: true
                OBKLabel { Layout.fillWidth: true; text: qsTr("Password") }
                OBKTextField {
                    id: _password
                    objectName: "sarvoPassword"
                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 30
                    echoMode: TextInput.Password
                    onAccepted: root._signIn(false)
                }
            }
            OBKButton {
                objectName: "sarvoSignInButton"
                text: qsTr("Sign In")
                onClicked: root._signIn(false)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: root._isAwaiting2FA
            OBKLabel { Layout.fillWidth: true; text: qsTr("Two-factor code") }
            OBKTextField {
                id: _code
                objectName: "sarvoTwoFactorCode"
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 15
                inputMethodHints: Qt.ImhDigitsOnly
                validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                onAccepted: root._submitCode()
            }
            OBKButton {
                objectName: "sarvoSubmitCodeButton"
                text: qsTr("Submit Code")
                onClicked: root._submitCode()
            }
        }

        OBKButton {
            objectName: "sarvoSignOutButton"
            visible: !root._signedOut
            text: qsTr("Sign Out")
            onClicked: {
                _password.text = ""
                _code.text = ""
                root.service.signOut()
            }
        }

        OBKLabel {
            objectName: "sarvoKeychainNotice"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            visible: !root.service.persistentStorageAvailable
            color: _palette.warningText
            text: qsTr("No secure keychain is available on this system. The session is kept in memory only and cannot be restored automatically.")
        }

        SettingsFactRow { fact: root._settings.autoRestoreSession; controlEnabled: root.service.persistentStorageAvailable }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_SarvoTerminal"
        Layout.fillWidth: true
        heading: qsTr("Terminal")

        SettingsFactRow { fact: root._settings.autostartVideo }
        SettingsFactRow { fact: root._settings.videoTransport; kind: "combo"; condition: root._webrtcAvailable }
        SettingsFactRow { fact: root._settings.autoConnectMavlink }
        SettingsFactRow { fact: root._settings.showOfflineTerminals }
        SettingsFactRow { fact: root._settings.spectatorClaimOnConnect }
        OBKButton {
            objectName: "sarvoControlMappingButton"
            text: qsTr("Control Mapping")
            onClicked: _mappingFactory.open()
        }
    }

    // Over the main window's content, not inside the settings page.
    OBKPopupDialogFactory {
        id: _mappingFactory
        parent: typeof mainWindow !== "undefined" ? mainWindow.contentItem : root
        dialogComponent: Component { SarvoMappingPage {} }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_SarvoAdvanced"
        Layout.fillWidth: true
        heading: qsTr("Advanced")

        SettingsFactRow { fact: root._settings.crsfTxRateHz; kind: "field"; textFieldPreferredWidth: ScreenTools.defaultFontPixelWidth * 30 }
        SettingsFactRow {
            fact: root._settings.serverAddress
            kind: "field"
            textFieldPreferredWidth: ScreenTools.defaultFontPixelWidth * 30
            controlEnabled: root._signedOut
        }
    }
}
