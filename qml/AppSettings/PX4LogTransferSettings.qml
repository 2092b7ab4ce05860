import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The active PX4 vehicle's streamed logs: recording, what an upload sends, and the stored files.
SettingsPage {
    id: root
    objectName: "settingsPage_PX4LogTransfer"

    readonly property var vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null
    property var logManager: vehicle ? vehicle.mavlinkLogManager : null

    OBKLabel {
        objectName: "noVehicleLabel"
        Layout.fillWidth: true
        visible: root.logManager === null
        wrapMode: Text.WordWrap
        text: qsTr("Connect a PX4 vehicle to stream its logs.")
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_LogControl"
        Layout.fillWidth: true
        heading: qsTranslate("PX4LogTransfer.SettingsUI.json", "Log Control")
        visible: root.logManager !== null && root.sectionShown(0)

        PX4LogControl { Layout.fillWidth: true; logManager: root.logManager }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_UploadSettings"
        Layout.fillWidth: true
        heading: qsTranslate("PX4LogTransfer.SettingsUI.json", "Upload Settings")
        visible: root.logManager !== null && root.sectionShown(1)

        PX4LogUploadSettings { Layout.fillWidth: true; logManager: root.logManager }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_LogFiles"
        Layout.fillWidth: true
        heading: qsTranslate("PX4LogTransfer.SettingsUI.json", "Log Files")
        visible: root.logManager !== null && root.sectionShown(2)

        PX4LogFileManager { Layout.fillWidth: true; logManager: root.logManager }
    }
}
