import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// Settings of one Bluetooth link: mode, device scan and choice, LE UUIDs, and the computer's
// adapter (choice, power, discoverable, pairing, known devices).
ColumnLayout {
    id: root
    spacing: 6

    // The BluetoothConfiguration being edited.
    required property var linkConfig

    readonly property bool leMode: linkConfig.mode === BluetoothConfiguration.ModeLowEnergy

    // The page sits on the program's dialogs: its texts take the program's colours.
    OBKPalette { id: _palette }
    property var adapters: []
    property var pairedDevices: []
    property var connectedDevices: []

    // Strongest first in LE mode (no RSSI counts as -999), by name otherwise.
    readonly property var sortedDevices: {
        const list = linkConfig.devicesModel.slice()
        if (leMode) {
            list.sort((a, b) => (b.rssi === undefined ? -999 : b.rssi) - (a.rssi === undefined ? -999 : a.rssi))
        } else {
            list.sort((a, b) => String(a.name).localeCompare(String(b.name)))
        }
        return list
    }

    function bars(rssi) {
        if (rssi === undefined || rssi === 0) return 0
        if (rssi >= -50) return 4
        if (rssi >= -60) return 3
        if (rssi >= -70) return 2
        if (rssi >= -80) return 1
        return 0
    }

    function refreshAdapterLists() {
        connectedDevices = linkConfig.getConnectedDevices()
        pairedDevices = linkConfig.getAllPairedDevices()
        adapters = linkConfig.getAllAvailableAdapters()
        if (linkConfig.adapterAddress === "" && adapters.length > 0) {
            linkConfig.selectAdapter(adapters[0].address)
        }
    }

    Component.onCompleted: refreshAdapterLists()

    Connections {
        target: root.linkConfig
        function onDevicesModelChanged() { root.refreshAdapterLists() }
        function onModeChanged() { root.refreshAdapterLists() }
        function onAdapterStateChanged() { root.refreshAdapterLists() }
        function onPairingStatusChanged() { root.refreshAdapterLists() }
        function onErrorOccurred(errorString) {
            errorDialog.text = errorString
            errorDialog.open()
        }
    }

    Dialog {
        id: errorDialog
        objectName: "errorDialog"
        property alias text: errorLabel.text
        title: qsTr("Bluetooth")
        modal: true
        standardButtons: Dialog.Ok
        anchors.centerIn: Overlay.overlay
        width: Math.min(360, root.width)
        Label { id: errorLabel; width: parent.width; wrapMode: Text.WordWrap }
    }

    RowLayout {
        OBKLabel { text: qsTr("Mode") }
        OBKComboBox {
            objectName: "modeCombo"
            model: [qsTr("Classic"), qsTr("Low Energy")]
            currentIndex: root.leMode ? 1 : 0
            onActivated: (index) => root.linkConfig.mode = index === 1 ? BluetoothConfiguration.ModeLowEnergy
                                                                        : BluetoothConfiguration.ModeClassic
        }
    }

    RowLayout {
        OBKLabel {
            objectName: "selectedLabel"
            Layout.fillWidth: true
            text: root.linkConfig.deviceName !== "" ? root.linkConfig.deviceName + " (" + root.linkConfig.address + ")"
                                                    : qsTr("No device selected")
        }
        OBKLabel {
            objectName: "selectedRssi"
            // Read again when the selection changes: selectedRssi has no signal of its own for that.
            readonly property int rssi: root.linkConfig.address !== "" && root.linkConfig.connectedRssi !== 0
                                        ? root.linkConfig.connectedRssi : root.linkConfig.selectedRssi
            text: rssi !== 0 ? rssi + " dBm" : ""
        }
    }

    RowLayout {
        OBKButton {
            objectName: "scanButton"
            text: root.linkConfig.scanning ? qsTr("Stop Scan") : qsTr("Scan")
            onClicked: root.linkConfig.scanning ? root.linkConfig.stopScan() : root.linkConfig.startScan()
        }
        BusyIndicator { running: root.linkConfig.scanning; visible: running; implicitHeight: 24; implicitWidth: 24 }
    }

    ListView {
        id: deviceList
        objectName: "deviceList"
        Layout.fillWidth: true
        Layout.preferredHeight: 160
        clip: true
        model: root.sortedDevices
        delegate: ItemDelegate {
            id: entry
            required property var modelData
            readonly property bool selected: modelData.address === root.linkConfig.address
            objectName: "device_" + modelData.address
            width: ListView.view.width
            highlighted: selected
            // The palette's colours: the style's own row is light on the dark palette too.
            background: Rectangle {
                color: entry.selected ? _palette.buttonHighlight : (entry.hovered ? _palette.windowShade : "transparent")
            }
            onClicked: modelData.address ? root.linkConfig.setDeviceByAddress(modelData.address)
                                         : root.linkConfig.setDevice(modelData.name)
            contentItem: RowLayout {
                OBKLabel {
                    Layout.fillWidth: true
                    text: (entry.modelData.name || qsTr("Unknown")) + "  " + entry.modelData.address
                    color: entry.selected ? _palette.buttonHighlightText : _palette.text
                }
                Row {
                    spacing: 2
                    Repeater {
                        model: 4
                        Rectangle {
                            required property int index
                            width: 4
                            height: 4 + index * 4
                            anchors.bottom: parent.bottom
                            color: index < root.bars(entry.modelData.rssi) ? "green" : "lightgray"
                        }
                    }
                }
            }
        }
    }

    GridLayout {
        visible: root.leMode
        columns: 2
        OBKLabel { text: qsTr("Service UUID") }
        OBKTextField {
            objectName: "serviceUuidField"
            Layout.fillWidth: true
            text: root.linkConfig.serviceUuid
            onEditingFinished: root.linkConfig.serviceUuid = text
        }
        OBKLabel { text: qsTr("Read UUID") }
        OBKTextField {
            objectName: "readUuidField"
            Layout.fillWidth: true
            text: root.linkConfig.readUuid
            onEditingFinished: root.linkConfig.readUuid = text
        }
        OBKLabel { text: qsTr("Write UUID") }
        OBKTextField {
            objectName: "writeUuidField"
            Layout.fillWidth: true
            text: root.linkConfig.writeUuid
            onEditingFinished: root.linkConfig.writeUuid = text
        }
    }

    OBKLabel { text: qsTr("Adapter"); font.bold: true }
    RowLayout {
        OBKComboBox {
            objectName: "adapterCombo"
            Layout.fillWidth: true
            model: root.adapters
            textRole: "name"
            currentIndex: root.adapters.findIndex(a => a.selected)
            onActivated: (index) => root.linkConfig.selectAdapter(root.adapters[index].address)
        }
        OBKLabel { objectName: "hostModeLabel"; text: root.linkConfig.hostMode }
    }
    RowLayout {
        OBKCheckBoxSlider {
            objectName: "powerSwitch"
            text: qsTr("Powered")
            enabled: root.linkConfig.adapterAvailable
            checked: root.linkConfig.adapterPoweredOn
            onToggled: checked ? root.linkConfig.powerOnAdapter() : root.linkConfig.powerOffAdapter()
        }
        OBKCheckBoxSlider {
            objectName: "discoverableSwitch"
            text: qsTr("Discoverable")
            enabled: root.linkConfig.adapterPoweredOn
            checked: root.linkConfig.adapterDiscoverable
            onToggled: root.linkConfig.setAdapterDiscoverable(checked)
        }
        OBKButton {
            objectName: "pairButton"
            visible: !root.leMode
            enabled: root.linkConfig.deviceName !== ""
            text: root.linkConfig.isPaired(root.linkConfig.address) ? qsTr("Unpair") : qsTr("Pair")
            onClicked: root.linkConfig.isPaired(root.linkConfig.address) ? root.linkConfig.removePairing(root.linkConfig.address)
                                                                         : root.linkConfig.requestPairing(root.linkConfig.address)
        }
    }
    OBKLabel { text: qsTr("Known devices"); visible: knownDevices.count > 0 }
    Repeater {
        id: knownDevices
        model: root.pairedDevices.concat(root.connectedDevices.filter(c => !root.pairedDevices.some(p => p.address === c.address)))
        OBKLabel {
            required property var modelData
            text: modelData.name + "  " + modelData.address + (modelData.paired ? "  " + modelData.pairingStatus : "")
                  + (modelData.connected ? "  " + qsTr("Connected") : "")
        }
    }
}
