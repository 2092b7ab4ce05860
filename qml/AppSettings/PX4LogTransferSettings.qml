import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.AppSettings

// Log streaming from a PX4 vehicle: the streaming page in the settings frame.
SettingsPage {
    id: root
    objectName: "settingsPage_PX4LogTransfer"

    VehicleLogStreaming {
        Layout.fillWidth: true
        Layout.preferredHeight: root.height
    }
}
