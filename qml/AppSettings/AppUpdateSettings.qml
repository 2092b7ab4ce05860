import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

SettingsPage {
    id: root
    objectName: "settingsPage_Updates"

    readonly property var _update: Orbisk.settingsManager.updateSettings
    readonly property var _manager: AppUpdateManager
    readonly property bool _busy: _manager.state === AppUpdateManager.Checking
                                  || _manager.state === AppUpdateManager.Downloading

    OBKPalette { id: _palette }

    SettingsGroupLayout {
        objectName: "settingsGroup_Update"
        Layout.fillWidth: true
        heading: qsTr("Update")
        visible: root._update !== null

        SettingsFactRow { fact: root._update.updateCheckEnabled }
        SettingsFactRow { fact: root._update.updateChannel; kind: "combo" }
        SettingsFactRow { fact: root._update.allowSilentCritical }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_UpdateStatus"
        Layout.fillWidth: true
        heading: qsTr("Status")

        OBKLabel {
            objectName: "appUpdateChannel"
            text: qsTr("Channel: %1").arg(root._manager.channel)
        }
        OBKLabel {
            objectName: "appUpdateAvailableVersion"
            visible: root._manager.availableVersion !== ""
            text: qsTr("Available version: %1").arg(root._manager.availableVersion)
        }
        OBKLabel {
            objectName: "appUpdateNotifyOnly"
            Layout.fillWidth: true
            visible: root._manager.notifyOnly
            wrapMode: Text.WordWrap
            text: qsTr("Updates cannot be installed from here: this copy of Orbisk is told about new versions only. Get them from the download page.")
        }
        // Where this copy cannot install, the maker's page has the new version.
        OBKLabel {
            objectName: "appUpdateDownloadPage"
            visible: root._manager.notifyOnly && root._manager.downloadPageUrl !== ""
            color: _palette.buttonHighlight
            font.underline: true
            text: qsTr("Go to the downloads page")
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: Qt.openUrlExternally(root._manager.downloadPageUrl)
            }
        }
        OBKButton {
            objectName: "appUpdateCheckNow"
            text: root._busy ? qsTr("Checking…") : qsTr("Check for Updates")
            enabled: !root._busy
            onClicked: root._manager.checkForUpdates()
        }
    }
}
