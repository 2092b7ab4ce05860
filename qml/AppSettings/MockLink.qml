import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Simulated vehicles are not built into this program: the page says so rather than offering
// buttons that would do nothing.
SettingsPage {
    id: root
    objectName: "settingsPage_MockLink"

    OBKLabel {
        objectName: "mockLinkText"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: qsTr("Simulated links are not part of this build. Connect a real or simulated vehicle over a link of the Comm Links page instead.")
    }
}
