import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Settings of a TCP link: the host to connect to and its port.
ColumnLayout {
    id: root
    spacing: ScreenTools.defaultFontPixelHeight / 2

    // The TCPConfiguration being edited.
    required property var linkConfig
    property string hostError: ""

    // Checks the fields and writes them into the configuration; false leaves it as it was.
    function apply() {
        const host = _host.text.trim()
        hostError = host === "" ? qsTr("Enter a host name or address") : ""
        const port = _port.port()
        if (hostError !== "" || port === 0) {
            return false
        }
        linkConfig.host = host
        linkConfig.port = port
        return true
    }

    // The address's and the port's fields start in line.
    readonly property real _labelWidth: Math.max(_hostLabel.implicitWidth, _port.labelImplicitWidth)

    RowLayout {
        spacing: ScreenTools.defaultFontPixelWidth
        OBKLabel { id: _hostLabel; Layout.preferredWidth: root._labelWidth; text: qsTr("Server Address") }
        OBKTextField {
            id: _host
            objectName: "tcpHostField"
            Layout.fillWidth: true
            text: root.linkConfig.host
            onTextEdited: root.hostError = ""
        }
        OBKLabel {
            objectName: "tcpHostFieldError"
            visible: root.hostError !== ""
            text: root.hostError
            color: "red"
        }
    }

    PortField {
        id: _port
        label: qsTr("Port")
        labelWidth: root._labelWidth
        field.objectName: "tcpPortField"
        text: root.linkConfig.port > 0 ? String(root.linkConfig.port) : ""
    }
}
