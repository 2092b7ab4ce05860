import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// ArduPilot's remote support page: the support host and the forwarding link to it.
SetupPage {
    id: root
    objectName: "apmRemoteSupportComponent"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent

        ColumnLayout {
            id: _page
            width: root.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight

            readonly property var _linkManager: Orbisk.linkManager
            readonly property bool _forwarding: !!_linkManager && _linkManager.mavlinkSupportForwardingEnabled

            ConfigSection {
                Layout.fillWidth: true
                heading: qsTr("Remote Support")

                ColumnLayout {
                    LabelledFactTextField {
                        objectName: "remoteSupport_host"
                        Layout.fillWidth: true
                        label: qsTr("Host name:")
                        fact: Orbisk.settingsManager.mavlinkSettings.forwardMavlinkAPMSupportHostName
                    }
                    OBKButton {
                        objectName: "remoteSupport_connect"
                        text: qsTr("Connect")
                        enabled: !_page._forwarding
                        onClicked: Orbisk.linkManager.createMavlinkForwardingSupportLink()
                    }
                    OBKLabel {
                        visible: _page._forwarding
                        wrapMode: Text.WordWrap
                        Layout.fillWidth: true
                        text: qsTr("Forwarding traffic: Mavlink traffic will keep being forwarded until application restarts")
                    }
                }
            }
        }
    }
}
