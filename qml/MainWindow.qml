import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The program's root window. The application object talks to it through the
// functions and the property below; the views and tools arrive with their areas.
ApplicationWindow {
    id: mainWindow

    visible: true
    width: 1280
    height: 800
    title: Qt.application.displayName

    // Set once the close checks have passed; the application object reads it on a
    // quit request and closes the window again when it is false.
    property bool _forceClose: false
    property bool suppressCriticalVehicleMessages: false

    function _showMessageDialog(dialogTitle, dialogText) {
        _showDialog(dialogTitle, dialogText, false)
    }

    function _showRebootVehicleDialog(dialogTitle, dialogText) {
        _showDialog(dialogTitle, dialogText + " " + qsTr("Click Ok to reboot the vehicle now."), true)
    }

    function showCriticalVehicleMessage(message) {
        if (suppressCriticalVehicleMessages) {
            return
        }
        if (criticalVehicleMessagePopup.opened) {
            criticalVehicleMessagePopup.additionalMessagesReceived = true
            return
        }
        criticalVehicleMessageText.text = message
        criticalVehicleMessagePopup.additionalMessagesReceived = false
        criticalVehicleMessagePopup.open()
    }

    function _showDialog(dialogTitle, dialogText, offerReboot) {
        messageDialog.title = dialogTitle
        messageDialogText.text = dialogText
        messageDialog.standardButtons = offerReboot ? (Dialog.Ok | Dialog.Cancel) : Dialog.Ok
        messageDialog.open()
    }

    onClosing: (close) => {
        // No checks refuse the close yet: views with unsaved work add theirs here.
        _forceClose = true
        close.accepted = true
    }

    Dialog {
        id: messageDialog
        anchors.centerIn: parent
        width: Math.min(mainWindow.width * 0.6, implicitWidth)
        modal: true

        Label {
            id: messageDialogText
            width: parent.width
            wrapMode: Text.WordWrap
            textFormat: Text.StyledText
        }
    }

    Popup {
        id: criticalVehicleMessagePopup

        property bool additionalMessagesReceived: false

        x: (mainWindow.width - width) / 2
        y: mainWindow.height * 0.1
        width: mainWindow.width * 0.55
        modal: false
        focus: false
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

        ColumnLayout {
            width: parent.width

            Label {
                text: qsTr("Vehicle Error")
                font.bold: true
            }
            Label {
                id: criticalVehicleMessageText
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                textFormat: Text.RichText
            }
            Label {
                visible: criticalVehicleMessagePopup.additionalMessagesReceived
                text: qsTr("Additional errors received")
            }
        }

        MouseArea {
            anchors.fill: parent
            onClicked: criticalVehicleMessagePopup.close()
        }
    }
}
