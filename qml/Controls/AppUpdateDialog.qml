import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The application update's state with what can be done about it.
OBKPopupDialog {
    id: root

    property bool applyActionsAvailable: false

    signal installOnQuitRequested
    signal restartNowRequested

    readonly property var _manager: AppUpdateManager
    readonly property int _state: _manager.state
    readonly property bool _installAllowed: _manager.installActionsAvailable
                                            && _state !== AppUpdateManager.DeferredBySafetyGate
    readonly property bool _updateAvailable: _state === AppUpdateManager.UpdateAvailable

    title: qsTr("Application Update")
    buttons: Dialog.Close

    OBKPalette { id: _palette; colorGroupEnabled: true }

    ColumnLayout {
        width: ScreenTools.defaultFontPixelWidth * 60
        spacing: ScreenTools.defaultFontPixelHeight / 2

        RowLayout {
            Layout.fillWidth: true
            visible: root._manager.availableVersion !== ""

            OBKLabel {
                objectName: "appUpdateDialog_version"
                font.pointSize: ScreenTools.mediumFontPointSize
                text: qsTr("Version %1").arg(root._manager.availableVersion)
            }
            Rectangle {
                visible: root._manager.criticalUpdate
                color: _palette.alertBackground
                border.color: _palette.alertBorder
                implicitWidth: _critical.implicitWidth + ScreenTools.defaultFontPixelWidth
                implicitHeight: _critical.implicitHeight
                OBKLabel {
                    id: _critical
                    anchors.centerIn: parent
                    font.bold: true
                    color: _palette.alertText
                    text: qsTr("CRITICAL")
                }
            }
            Item { Layout.fillWidth: true }
            OBKLabel {
                font.pointSize: ScreenTools.smallFontPointSize
                text: qsTr("Channel: %1").arg(root._manager.channel)
            }
        }

        OBKLabel {
            objectName: "appUpdateDialog_status"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: root._state === AppUpdateManager.Error ? _palette.warningText : _palette.text
            text: {
                switch (root._state) {
                case AppUpdateManager.Checking: return qsTr("Checking for updates…")
                case AppUpdateManager.UpToDate: return qsTr("Orbisk is up to date.")
                case AppUpdateManager.Downloading: return qsTr("Downloading update…")
                case AppUpdateManager.ReadyToApply: return qsTr("Update downloaded. It will be installed when Orbisk exits.")
                case AppUpdateManager.DeferredBySafetyGate: return qsTr("Update is ready but on hold: it is never installed while a vehicle is connected.")
                case AppUpdateManager.Error: return root._manager.errorString
                default: return ""
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: root._state === AppUpdateManager.Downloading
            OBKProgressBar {
                Layout.fillWidth: true
                from: 0
                to: 100
                value: root._manager.downloadProgress
            }
            OBKLabel { text: qsTr("%1%").arg(root._manager.downloadProgress) }
        }

        OBKLabel {
            Layout.fillWidth: true
            visible: root._manager.downgradeConfirmationRequired
            wrapMode: Text.WordWrap
            text: qsTr("This update is older than the version you are running. Confirm that you want to downgrade.")
        }
        OBKLabel {
            Layout.fillWidth: true
            visible: root._manager.notifyOnly
            wrapMode: Text.WordWrap
            text: qsTr("The update information could not be verified, so Orbisk will not install it for you. Download it manually instead.")
        }

        OBKLabel {
            visible: root._manager.releaseNotes !== ""
            font.bold: true
            text: qsTr("Release notes")
        }
        OBKFlickable {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(_notes.implicitHeight, ScreenTools.defaultFontPixelHeight * 12)
            visible: root._manager.releaseNotes !== ""
            contentHeight: _notes.implicitHeight
            clip: true
            OBKLabel {
                id: _notes
                width: parent.width
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: root._manager.releaseNotes
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: ScreenTools.defaultFontPixelWidth

            OBKButton {
                objectName: "appUpdateDialog_check"
                text: qsTr("Check for Updates")
                visible: root._state !== AppUpdateManager.Checking && root._state !== AppUpdateManager.Downloading
                onClicked: root._manager.checkForUpdates()
            }
            OBKButton {
                objectName: "appUpdateDialog_download"
                primary: true
                text: qsTr("Download")
                visible: root._installAllowed && !root._manager.downgradeConfirmationRequired && root._updateAvailable
                onClicked: root._manager.downloadUpdate()
            }
            OBKButton {
                text: qsTr("Confirm Downgrade")
                // installActionsAvailable stays false until the downgrade is confirmed.
                visible: root._manager.downgradeConfirmationRequired && !root._manager.notifyOnly
                onClicked: root._manager.confirmDowngrade()
            }
            OBKButton {
                text: qsTr("Cancel Downgrade")
                visible: root._manager.downgradeConfirmationRequired
                onClicked: root._manager.cancelDowngrade()
            }
            OBKButton {
                primary: true
                text: qsTr("Install on Quit")
                visible: root._installAllowed && root.applyActionsAvailable && root._state === AppUpdateManager.ReadyToApply
                onClicked: root.installOnQuitRequested()
            }
            OBKButton {
                text: qsTr("Restart Now")
                visible: root._installAllowed && root.applyActionsAvailable && root._state === AppUpdateManager.ReadyToApply
                onClicked: root.restartNowRequested()
            }
        }

        // The address comes from the update feed: never put into markup.
        OBKLabel {
            objectName: "appUpdateDialog_downloadsPage"
            visible: !root._installAllowed && root._manager.downloadPageUrl !== ""
            color: _palette.buttonHighlight
            font.underline: true
            text: qsTr("Go to the downloads page")
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: Qt.openUrlExternally(root._manager.downloadPageUrl)
            }
        }
    }
}
