import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk.AnalyzeView
import Orbisk.Controls

// The logs stored on the vehicle: listed when the page opens, downloaded into a chosen folder,
// erased after a question.
AnalyzePage {
    id: root
    objectName: "onboardLogPage"

    readonly property var _controller: OnboardLogController
    readonly property var _vehicle: Orbisk.multiVehicleManager.activeVehicle
    readonly property bool _live: !!_vehicle && _vehicle !== Orbisk.multiVehicleManager.offlineEditingVehicle
    readonly property bool _busy: _controller.requestingList || _controller.downloadingLogs

    pageDescription: qsTr("Onboard logs are the flight logs stored on the vehicle. Select logs to download them.")

    Component.onCompleted: if (_live) { _controller.refresh() }

    function dateText(entry) {
        if (!entry.received) {
            return ""
        }
        if (entry.time.getUTCFullYear() < 2010) {
            return qsTr("Date Unknown")
        }
        return entry.time.toLocaleString(Qt.locale(), Locale.ShortFormat)
    }

    OBKPalette { id: onboardLogPalette }

    OBKFileDialog {
        id: folderDialog
        title: qsTr("Select save directory")
        selectFolder: true
        folder: Orbisk.settingsManager.appSettings.logSavePath
        onAcceptedForLoad: (file) => root._controller.download(file)
    }

    Popup {
        id: eraseDialog
        objectName: "onboardLogEraseDialog"
        anchors.centerIn: parent
        modal: true
        contentItem: ColumnLayout {
            OBKLabel { text: qsTr("All log files will be erased permanently. Is this really what you want?") }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                OBKButton {
                    objectName: "onboardLogEraseYes"
                    text: qsTr("Yes")
                    onClicked: { eraseDialog.close(); root._controller.eraseAll() }
                }
                OBKButton { text: qsTr("No"); onClicked: eraseDialog.close() }
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: ScreenTools.defaultFontPixelWidth

        // The table takes the room the buttons leave: a layout inside a layout fills by default,
        // and the buttons' column, wider by its preferred width, took nearly all of it.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: ScreenTools.defaultFontPixelWidth * 50

            // More logs than the table lists: said above it.
            OBKLabel {
                objectName: "onboardLogListNotice"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                visible: text !== ""
                color: onboardLogPalette.warningText
                text: root._controller.listNotice
            }

            ListView {
                id: list
                objectName: "onboardLogList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: root._controller.model
                header: RowLayout {
                    width: list.width
                    OBKLabel { Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 4; text: "" }
                    OBKLabel { Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 6; text: qsTr("Id") }
                    OBKLabel { Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 24; text: qsTr("Date") }
                    OBKLabel { Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 10; text: qsTr("Size") }
                    OBKLabel { Layout.fillWidth: true; text: qsTr("Status") }
                }
                delegate: RowLayout {
                    required property var object
                    width: list.width
                    OBKCheckBox {
                        objectName: "onboardLogSelect_" + object.id
                        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 4
                        enabled: object.received && !root._busy
                        checked: object.selected
                        onClicked: object.selected = checked
                    }
                    OBKLabel { Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 6; text: object.id }
                    OBKLabel { Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 24; text: root.dateText(object) }
                    OBKLabel { Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 10; text: object.sizeStr }
                    OBKLabel {
                        objectName: "onboardLogStatus_" + object.id
                        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 20
                        Layout.fillWidth: !progressBar.visible
                        text: object.status
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                    // A long download over the log messages takes minutes: the share written so far.
                    OBKProgressBar {
                        id: progressBar
                        objectName: "onboardLogProgress_" + object.id
                        Layout.fillWidth: true
                        Layout.rightMargin: ScreenTools.defaultFontPixelWidth
                        visible: root._controller.downloadingLogs && object.progress > 0 && object.progress < 1
                        from: 0
                        to: 1
                        value: object.progress
                    }
                }

                // An empty table under its header says why it is empty (on the view, not its content).
                OBKLabel {
                    objectName: "onboardLogEmpty"
                    parent: list
                    anchors.centerIn: parent
                    width: parent.width - ScreenTools.defaultFontPixelWidth * 4
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    visible: list.count === 0
                    text: !root._live ? qsTr("Connect a vehicle to list the logs stored on it.")
                                      : root._controller.requestingList ? qsTr("Asking the vehicle for its logs...")
                                                                        : qsTr("No logs listed. Refresh asks the vehicle again.")
                }
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: false
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 18

            OBKButton {
                objectName: "onboardLogRefresh"
                Layout.fillWidth: true
                text: qsTr("Refresh")
                enabled: root._live && !root._busy
                onClicked: root._controller.refresh()
            }
            OBKButton {
                Layout.fillWidth: true
                text: root._controller.allLogsSelected ? qsTr("Deselect All") : qsTr("Select All")
                enabled: !root._busy && root._controller.model.count > 0
                onClicked: root._controller.selectAll(!root._controller.allLogsSelected)
            }
            OBKButton {
                objectName: "onboardLogDownload"
                Layout.fillWidth: true
                text: qsTr("Download")
                enabled: !root._busy && root._controller.selectedCount > 0
                onClicked: ScreenTools.isMobile ? root._controller.download() : folderDialog.openForLoad()
            }
            OBKButton {
                Layout.fillWidth: true
                text: root._controller.sortAscending ? qsTr("Sort Descending") : qsTr("Sort Ascending")
                enabled: !root._busy
                onClicked: root._controller.toggleSortByDate()
            }
            OBKButton {
                Layout.fillWidth: true
                text: qsTr("Erase All")
                enabled: !root._busy && root._controller.model.count > 0
                onClicked: eraseDialog.open()
            }
            // Single logs can be removed only through the vehicle's file access.
            OBKButton {
                objectName: "onboardLogEraseSelected"
                Layout.fillWidth: true
                visible: root._controller.transport === "ftp"
                text: qsTr("Erase Selected")
                enabled: !root._busy && root._controller.selectedCount > 0
                onClicked: root._controller.eraseSelected()
            }
            OBKButton {
                objectName: "onboardLogCancel"
                Layout.fillWidth: true
                text: qsTr("Cancel")
                enabled: root._busy
                onClicked: root._controller.cancel()
            }
        }
    }
}
