import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// "MAVLink 2 Signing": the stored signing keys, adding, exporting and deleting them, and
// enabling or disabling signing on the active vehicle with one of them.
Item {
    id: root
    objectName: "settingsPage_MAVLink2Signing"

    readonly property var keyStore: Orbisk.mavlinkSigningKeys
    readonly property var vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null
    readonly property var signing: vehicle ? vehicle.signingController : null
    readonly property var status: signing ? signing.signingStatus : null
    readonly property string activeKey: status ? status.keyName : ""
    readonly property bool pending: status ? status.pending : false
    readonly property int minPassphrase: 8
    property string exportNotice: ""

    // Sized by its content where a settings section holds it.
    implicitWidth: _content.implicitWidth + ScreenTools.defaultFontPixelWidth * 2
    implicitHeight: _content.implicitHeight + ScreenTools.defaultFontPixelWidth * 2

    ColumnLayout {
        id: _content
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelWidth
        spacing: ScreenTools.defaultFontPixelHeight * 0.5

        OBKLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Signing keys should only be sent to the vehicle over secure links (e.g. USB).")
        }
        OBKLabel {
            objectName: "activeKeyLabel"
            text: qsTr("Active Key") + ": " + (root.activeKey !== "" ? root.activeKey : qsTr("None"))
        }
        OBKLabel {
            objectName: "noKeysLabel"
            visible: root.keyStore.keys.count === 0
            text: qsTr("No keys configured")
        }
        OBKLabel {
            objectName: "exportNotice"
            visible: root.exportNotice !== ""
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: root.exportNotice
        }

        ListView {
            id: keyList
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: root.keyStore.keys
            delegate: RowLayout {
                id: row
                required property var object
                readonly property string keyName: object.name
                // Re-read when some vehicle's key use changes.
                readonly property bool inUse: root.keyStore.keyUsageRevision >= 0 && root.keyStore.isKeyInUse(keyName)
                width: keyList.width
                spacing: ScreenTools.defaultFontPixelWidth

                OBKLabel { text: row.keyName; Layout.fillWidth: true }
                OBKButton {
                    text: root.pending ? qsTr("Configuring…") : qsTr("Enable")
                    visible: root.activeKey === ""
                    enabled: root.vehicle !== null && !root.pending
                    onClicked: sendKeyDialog.ask(row.keyName)
                }
                OBKButton {
                    text: root.pending ? qsTr("Disabling…") : qsTr("Disable")
                    visible: root.activeKey === row.keyName
                    enabled: !root.pending
                    onClicked: {
                        if (root.vehicle && root.vehicle.armed) {
                            armedDialog.open()
                        } else {
                            root.signing.disable()
                        }
                    }
                }
                OBKLabel {
                    visible: root.activeKey !== "" && root.activeKey !== row.keyName
                    text: qsTr("(another key active)")
                }
                OBKButton {
                    text: qsTr("Export")
                    visible: !row.inUse
                    onClicked: exportDialog.ask(row.keyName)
                }
                OBKButton {
                    text: qsTr("Delete")
                    visible: !row.inUse
                    onClicked: deleteDialog.ask(row.keyName)
                }
            }
        }

        RowLayout {
            spacing: ScreenTools.defaultFontPixelWidth

            OBKButton {
                objectName: "addKeyButton"
                text: qsTr("Add Key")
                // One key at a time: a pass phrase takes over a second to turn into a key.
                enabled: !root.keyStore.deriving
                onClicked: addDialog.openEmpty()
            }
            BusyIndicator {
                objectName: "derivingIndicator"
                visible: root.keyStore.deriving
                running: visible
                Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 2
                Layout.preferredWidth: Layout.preferredHeight
            }
        }
    }

    Connections {
        target: root.keyStore
        function onAddKeyFinished(name, added) {
            if (!added) {
                addDialog.reopenFailed(name)
            }
        }
    }

    Dialog {
        id: addDialog
        objectName: "addKeyDialog"
        title: qsTr("Add Signing Key")
        modal: true
        anchors.centerIn: parent
        standardButtons: Dialog.Ok | Dialog.Cancel
        property bool failed: false
        readonly property bool usePassphrase: passphraseChoice.checked
        readonly property bool inputValid: nameField.text.length > 0
                                           && (usePassphrase ? passphraseField.text.length >= root.minPassphrase
                                                             : rawField.text.length === 64)

        function openEmpty() {
            failed = false
            nameField.text = ""
            passphraseField.text = ""
            rawField.text = ""
            open()
        }
        // Open again on the name the operator gave, saying why it was not added.
        function reopenFailed(name) {
            nameField.text = name
            failed = true
            open()
        }

        onOpened: standardButton(Dialog.Ok).enabled = Qt.binding(() => addDialog.inputValid && !root.keyStore.deriving)
        onAccepted: {
            // A pass phrase is derived in the background; its outcome comes with addKeyFinished.
            const started = usePassphrase ? root.keyStore.addKeyInBackground(nameField.text, passphraseField.text)
                                          : root.keyStore.addRawKey(nameField.text, rawField.text)
            passphraseField.text = ""
            rawField.text = ""
            if (!started) {
                // The dialog closes after this handler: open it again once it has.
                Qt.callLater(reopenFailed, nameField.text)
            }
        }

        ColumnLayout {
            OBKTextField { id: nameField; objectName: "keyNameField"; placeholderText: qsTr("Key name") }
            RowLayout {
                OBKRadioButton { id: passphraseChoice; text: qsTr("Passphrase"); checked: true }
                OBKRadioButton { text: qsTr("Raw Key (hex)") }
            }
            OBKTextField {
                id: passphraseField
                objectName: "passphraseField"
                visible: addDialog.usePassphrase
                echoMode: TextInput.Password
            }
            OBKLabel {
                visible: addDialog.usePassphrase && passphraseField.text.length < root.minPassphrase
                text: qsTr("Passphrase too short (%1/%2)").arg(passphraseField.text.length).arg(root.minPassphrase)
            }
            RowLayout {
                visible: !addDialog.usePassphrase
                OBKTextField {
                    id: rawField
                    objectName: "rawKeyField"
                    maximumLength: 64
                    validator: RegularExpressionValidator { regularExpression: /[0-9a-fA-F]{0,64}/ }
                }
                OBKButton { text: qsTr("Generate"); onClicked: rawField.text = root.keyStore.generateRandomHexKey() }
            }
            OBKLabel {
                visible: !addDialog.usePassphrase
                text: qsTr("%1/64 hex characters").arg(rawField.text.length)
            }
            OBKLabel {
                objectName: "addKeyError"
                visible: addDialog.failed
                text: qsTr("Could not add key. Name may already exist or input is invalid.")
            }
        }
    }

    Dialog {
        id: sendKeyDialog
        property string keyName: ""
        title: qsTr("Send Signing Key")
        modal: true
        anchors.centerIn: parent
        standardButtons: Dialog.Ok | Dialog.Cancel
        function ask(name) {
            keyName = name
            open()
            // The key crosses the link in clear: Cancel is the default.
            standardButton(Dialog.Cancel).forceActiveFocus()
        }
        readonly property var link: root.vehicle ? root.vehicle.vehicleLinkManager : null
        readonly property string linkName: link && link.primaryLinkName !== "" ? link.primaryLinkName : qsTr("active link")
        OBKLabel {
            width: root.width * 0.6
            wrapMode: Text.WordWrap
            text: qsTr("This will transmit key '%1' to the vehicle over '%2'. Only proceed if this link is secure (USB or trusted local network).")
                  .arg(sendKeyDialog.keyName).arg(sendKeyDialog.linkName)
                  + (root.signing && root.signing.primaryLinkCrossesNetwork()
                     ? "\n\n" + qsTr("The key will cross the network unencrypted.") : "")
        }
        onAccepted: root.signing.enable(keyName)
    }

    Dialog {
        id: armedDialog
        title: qsTr("Disable Signing While Armed?")
        modal: true
        anchors.centerIn: parent
        standardButtons: Dialog.Cancel
        OBKLabel {
            width: root.width * 0.6
            wrapMode: Text.WordWrap
            text: qsTr("Vehicle is armed. ArduPilot will refuse to disable signing while armed and PX4 will not accept the disable packet without a valid signature. The disable attempt will likely time out and leave the link in an inconsistent state.\n\nDisarm the vehicle first.")
        }
    }

    Dialog {
        id: exportDialog
        property string keyName: ""
        title: qsTr("Export")
        modal: true
        anchors.centerIn: parent
        standardButtons: Dialog.Ok | Dialog.Cancel
        function ask(name) { keyName = name; open() }
        OBKLabel { text: qsTr("Copy key '%1' to the clipboard?").arg(exportDialog.keyName) }
        onAccepted: {
            if (root.keyStore.copyKeyToClipboard(keyName)) {
                root.exportNotice = qsTr("Key copied to clipboard. Store it securely — it will be cleared from the clipboard in 30 seconds.")
            }
        }
    }

    Dialog {
        id: deleteDialog
        property string keyName: ""
        title: qsTr("Delete")
        modal: true
        anchors.centerIn: parent
        standardButtons: Dialog.Ok | Dialog.Cancel
        function ask(name) { keyName = name; open() }
        OBKLabel {
            width: root.width * 0.6
            wrapMode: Text.WordWrap
            text: qsTr("Are you sure you want to delete '%1'?\n\nIf a vehicle still has this key configured, you will no longer be able to communicate with it over a signed connection. Raw or generated keys cannot be recovered — Export the hex first if you may need it later.").arg(deleteDialog.keyName)
        }
        onAccepted: root.keyStore.removeKey(keyName)
    }
}
