import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk.AnalyzeView
import Orbisk.Controls

// The vehicle's system shell. On the desktop the command is typed into the screen itself, behind
// the shell's output and its prompt; on a phone or tablet into a field of its own with a Send
// button. Up and Down browse the commands sent before.
AnalyzePage {
    id: root
    objectName: "mavlinkConsolePage"

    pageDescription: qsTr("Provides a connection to the vehicle's system shell.")
    allowPopout: true

    readonly property bool separateInput: ScreenTools.isMobile
    // Where the command being typed starts in the screen's text; what lies before it is the shell's.
    property int commandStart: 0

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
                const typed = root.typedCommand()
                screen.text = controller.text
                root.commandStart = screen.length
                root.setTypedCommand(typed)
            }
        }
    }

    Component.onCompleted: {
        if (!separateInput) {
            screen.text = "&gt;&nbsp;"
            commandStart = screen.length
            screen.cursorPosition = screen.length
        }
    }

    // The document keeps typed and re-inserted spaces as no-break spaces: the shell gets plain ones.
    function typedCommand() {
        return separateInput ? "" : screen.getText(commandStart, screen.length).replace(/\u00a0/g, " ")
    }

    function setTypedCommand(command) {
        if (separateInput) {
            return
        }
        screen.remove(commandStart, screen.length)
        if (command.length > 0) {
            screen.insert(commandStart, command.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                                               .replace(/ /g, "&nbsp;"))
        }
        screen.cursorPosition = screen.length
    }

    function sendTypedCommand() {
        const typed = typedCommand()
        screen.remove(commandStart, screen.length)
        controller.sendCommand(typed)
    }

    ColumnLayout {
        anchors.fill: parent

        // The screen shows only what the shell sends: without this a vehicle with no shell left
        // every command to vanish without a word.
        OBKLabel {
            objectName: "mavlinkConsoleNoAnswer"
            Layout.fillWidth: true
            visible: controller.shellSilent
            wrapMode: Text.WordWrap
            color: _palette.warningText
            text: qsTr("The vehicle has not answered. It may have no shell: ArduPilot vehicles offer none over MAVLink.")
        }

        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            readonly property bool atEnd: !ScrollBar.vertical || ScrollBar.vertical.position + ScrollBar.vertical.size >= 0.999

            TextArea {
                id: screen
                objectName: "mavlinkConsoleScreen"
                readOnly: root.separateInput
                textFormat: TextEdit.RichText
                wrapMode: TextEdit.WrapAnywhere
                font.family: ScreenTools.fixedFontFamily
                color: _palette.text
                background: Rectangle { color: _palette.windowShade }

                Keys.onPressed: (event) => {
                    if (root.separateInput) {
                        return
                    }
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        root.sendTypedCommand()
                        event.accepted = true
                    } else if (event.key === Qt.Key_Up) {
                        root.setTypedCommand(controller.historyUp(root.typedCommand()))
                        event.accepted = true
                    } else if (event.key === Qt.Key_Down) {
                        root.setTypedCommand(controller.historyDown(root.typedCommand()))
                        event.accepted = true
                    } else if (event.matches(StandardKey.Paste)) {
                        root.setTypedCommand(controller.handleClipboard(root.typedCommand()))
                        event.accepted = true
                    } else if (event.key === Qt.Key_Tab || event.matches(StandardKey.Cut)) {
                        event.accepted = true
                    } else if (event.text !== "" || event.key === Qt.Key_Backspace || event.key === Qt.Key_Delete) {
                        // Only the command can be edited: typing elsewhere goes on at its end.
                        if (screen.selectionStart < root.commandStart || screen.cursorPosition < root.commandStart) {
                            screen.cursorPosition = screen.length
                        }
                        if (event.key === Qt.Key_Backspace && screen.cursorPosition <= root.commandStart
                                && screen.selectedText === "") {
                            event.accepted = true
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: root.separateInput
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
