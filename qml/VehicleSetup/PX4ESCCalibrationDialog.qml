import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// PX4's ESC calibration: started on opening, its steps follow the vehicle's calibration lines.
OBKPopupDialog {
    id: root
    objectName: "px4EscCalibrationDialog"
    title: qsTr("ESC Calibration")
    buttons: Dialog.Ok
    acceptButtonEnabled: false

    property var controller: null

    property string _highlight: ""
    property string _text: qsTr("Starting ESC calibration...")

    OBKPalette { id: _palette }

    Connections {
        target: root.controller
        function onConnectBattery() {
            root._highlight = qsTr("WARNING: Props must be removed from vehicle prior to performing ESC calibration.")
            root._text = qsTr(" Connect the battery now and calibration will begin.")
            root.acceptButtonEnabled = false
        }
        function onBatteryConnected() {
            root._highlight = ""
            root._text = qsTr("Performing calibration. This will take a few seconds..")
            root.acceptButtonEnabled = false
        }
        function onDisconnectBattery() {
            root._highlight = qsTr("ESC Calibration failed. ")
            root._text = qsTr("You must disconnect the battery prior to performing ESC Calibration. Disconnect your battery and try again.")
            root.acceptButtonEnabled = true
        }
        function onCalibrationFailed(errorMessage) {
            root._highlight = qsTr("ESC Calibration failed. ")
            root._text = errorMessage
            root.acceptButtonEnabled = true
        }
        function onCalibrationSuccess(warningMessages) {
            root._highlight = ""
            root._text = qsTr("Calibration complete. You can disconnect your battery now if you like.")
            root.acceptButtonEnabled = true
        }
    }

    Component.onCompleted: {
        if (controller) {
            controller.calibrateEsc()
        }
    }

    OBKLabel {
        objectName: "escCalibrationText"
        width: ScreenTools.defaultFontPixelWidth * 50
        wrapMode: Text.WordWrap
        textFormat: Text.StyledText
        // Vehicle texts are escaped: they show as written, never as markup.
        text: (root._highlight !== "" ? "<font color=\"" + _palette.warningText + "\">" + _escape(root._highlight) + "</font>" : "")
              + _escape(root._text)

        function _escape(text) {
            return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
        }
    }
}
