import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk.AnalyzeView
import Orbisk.Controls

// The vehicle's system shell: what it prints above, the command line below. Up and Down browse
// the commands sent before.
AnalyzePage {
    id: root
    objectName: "mavlinkConsolePage"

    pageDescription: qsTr("Provides a connection to the vehicle's system shell.")
    allowPopout: true

    MAVLinkConsoleController { id: controller }

    // The screen is read again at most every 30 ms, and only while its end is in view.
    Connections {
        target: controller
        function onDataChanged() { refreshTimer.restart() }
        function onRowsInserted() { refreshTimer.restart() }
        function onRowsRemoved() { refreshTimer.restart() }
    }

    Timer {
        id: refreshTimer
        interval: 30
        onTriggered: {
            if (scroll.atEnd) {
                screen.text = controller.text
                screen.cursorPosition = screen.length
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent

        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            readonly property bool atEnd: !ScrollBar.vertical || ScrollBar.vertical.position + ScrollBar.vertical.size >= 0.999

            TextArea {
                id: screen
                objectName: "mavlinkConsoleScreen"
                readOnly: true
                textFormat: TextEdit.RichText
                wrapMode: TextEdit.WrapAnywhere
                font.family: ScreenTools.fixedFontFamily
                color: _palette.text
                background: Rectangle { color: _palette.windowShade }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            OBKLabel { text: ">" }
            OBKTextField {
                id: command
                objectName: "mavlinkConsoleCommand"
                Layout.fillWidth: true
                font.family: ScreenTools.fixedFontFamily
                onAccepted: send()
                Keys.onUpPressed: text = controller.historyUp(text)
                Keys.onDownPressed: text = controller.historyDown(text)
                Keys.onPressed: (event) => {
                    if (event.matches(StandardKey.Paste)) {
                        text = controller.handleClipboard(text)
                        event.accepted = true
                    } else if (event.key === Qt.Key_Tab || event.matches(StandardKey.Cut)) {
                        event.accepted = true
                    }
                }

                function send() {
                    controller.sendCommand(text)
                    text = ""
                }
            }
            OBKButton {
                objectName: "mavlinkConsoleSend"
                text: qsTr("Send")
                onClicked: command.send()
            }
        }
    }

    OBKPalette { id: _palette; colorGroupEnabled: true }
}
