import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

SettingsPage {
    id: root
    objectName: "settingsPage_MockLink"

    MockLinkSettings { Layout.fillWidth: true }
}
