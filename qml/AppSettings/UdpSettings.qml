import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Settings of a UDP link: the local port to listen on and the hosts to send to.
ColumnLayout {
    id: root
    spacing: ScreenTools.defaultFontPixelHeight / 2

    // The UDPConfiguration being edited (a copy: the dialog drops it on "Cancel").
    required property var linkConfig
    property string hostError: ""

    function apply() {
        const port = _port.port()
        if (port === 0) {
            return false
        }
        linkConfig.localPort = port
        return true
    }

    // "host:port" with a port from 1 to 65535.
    function _addHost() {
        const text = _newHost.text.trim()
        const match = /^([^:\s]+):([0-9]{1,5})$/.exec(text)
        const port = match ? parseInt(match[2], 10) : 0
        if (port < 1 || port > 65535) {
            hostError = qsTr("Enter host:port, with a port from 1 to 65535")
            return
        }
        hostError = ""
        linkConfig.addHost(match[1], port)
        _newHost.text = ""
    }

    PortField {
        id: _port
        label: qsTr("Port")
        field.objectName: "udpPortField"
        text: root.linkConfig.localPort > 0 ? String(root.linkConfig.localPort) : ""
    }

    OBKLabel { text: qsTr("Server Addresses (optional)") }
    Repeater {
        model: root.linkConfig.hostList
        RowLayout {
            required property string modelData
            OBKLabel { Layout.fillWidth: true; text: modelData }
            OBKButton {
                objectName: "udpRemoveHost_" + modelData
                text: qsTr("Remove")
                onClicked: root.linkConfig.removeHost(modelData)
            }
        }
    }
    RowLayout {
        spacing: ScreenTools.defaultFontPixelWidth
        OBKTextField {
            id: _newHost
            objectName: "udpHostField"
            Layout.fillWidth: true
            placeholderText: qsTr("Example: 127.0.0.1:14550")
            onTextEdited: root.hostError = ""
            onAccepted: root._addHost()
        }
        OBKButton {
            objectName: "udpAddHostButton"
            text: qsTr("Add Server")
            onClicked: root._addHost()
        }
    }
    OBKLabel {
        objectName: "udpHostFieldError"
        Layout.fillWidth: true
        visible: root.hostError !== ""
        text: root.hostError
        color: "red"
        wrapMode: Text.WordWrap
    }
}
