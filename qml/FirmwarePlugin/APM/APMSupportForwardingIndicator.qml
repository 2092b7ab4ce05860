import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Shown while this station forwards the vehicle's MAVLink traffic to a support
// server; a click tells the operator where it goes.
Item {
    id: control

    // Whether forwarding is on and the server's host name, from the link manager and the settings.
    property bool forwardingEnabled: Orbisk.linkManager?.mavlinkSupportForwardingEnabled ?? false
    property string serverName: Orbisk.settingsManager?.mavlinkSettings.forwardMavlinkAPMSupportHostName.valueString ?? ""

    implicitWidth: _icon.width
    implicitHeight: ScreenTools.defaultFontPixelHeight * 2
    visible: forwardingEnabled

    Image {
        id: _icon
        objectName: "forwardingIcon"
        anchors.verticalCenter: parent.verticalCenter
        height: parent.height * 0.7
        width: height
        sourceSize.height: height
        fillMode: Image.PreserveAspectFit
        source: "/qmlimages/ForwardingSupportIconGreen.svg"
    }

    MouseArea {
        objectName: "forwardingClick"
        anchors.fill: parent
        onClicked: _page.visible = !_page.visible
    }

    ColumnLayout {
        id: _page
        objectName: "forwardingPage"
        visible: false
        anchors.top: parent.bottom

        OBKLabel { text: qsTr("Mavlink traffic is being forwarded to a support server") }
        OBKLabel { objectName: "serverName"; text: qsTr("Server name:") + " " + control.serverName }
    }
}
