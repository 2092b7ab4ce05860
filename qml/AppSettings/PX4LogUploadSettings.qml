import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// What an upload of a PX4 log sends along: who uploads, where to, how the flight went, and
// whether finished logs go up by themselves.
ColumnLayout {
    id: root

    property var logManager: null

    readonly property real _fieldWidth: ScreenTools.defaultFontPixelWidth * 30
    readonly property var windSpeeds: [
        { text: qsTr("Please Select"), value: -1 }, { text: qsTr("Calm"), value: 0 },
        { text: qsTr("Breeze"), value: 5 }, { text: qsTr("Gale"), value: 8 }, { text: qsTr("Storm"), value: 10 }
    ]
    readonly property var ratings: [
        { text: qsTr("Please Select"), value: "notset" }, { text: qsTr("Crashed (Pilot Error)"), value: "crash_pilot" },
        { text: qsTr("Crashed (Software or Hardware issue)"), value: "crash_sw_hw" },
        { text: qsTr("Unsatisfactory"), value: "unsatisfactory" }, { text: qsTr("Good"), value: "good" },
        { text: qsTr("Great"), value: "great" }
    ]

    function indexOfValue(list, value) {
        for (let i = 0; i < list.length; i++) {
            if (list[i].value === value) {
                return i
            }
        }
        return 0
    }

    spacing: ScreenTools.defaultFontPixelHeight * 0.5

    GridLayout {
        columns: 2
        Layout.fillWidth: true
        columnSpacing: ScreenTools.defaultFontPixelWidth

        OBKLabel { text: qsTr("Email address for log upload:") }
        OBKTextField {
            objectName: "emailField"
            Layout.fillWidth: true
            Layout.preferredWidth: root._fieldWidth
            text: root.logManager ? root.logManager.emailAddress : ""
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            onEditingFinished: if (root.logManager) root.logManager.emailAddress = text
        }
        OBKLabel { text: qsTr("Default description:") }
        OBKTextField {
            objectName: "descriptionField"
            Layout.fillWidth: true
            Layout.preferredWidth: root._fieldWidth
            text: root.logManager ? root.logManager.description : ""
            onEditingFinished: if (root.logManager) root.logManager.description = text
        }
        OBKLabel { text: qsTr("Default upload URL:") }
        OBKTextField {
            objectName: "uploadUrlField"
            Layout.fillWidth: true
            Layout.preferredWidth: root._fieldWidth
            text: root.logManager ? root.logManager.uploadURL : ""
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            onEditingFinished: if (root.logManager) root.logManager.uploadURL = text
        }
        OBKLabel { text: qsTr("Video URL:") }
        OBKTextField {
            Layout.fillWidth: true
            Layout.preferredWidth: root._fieldWidth
            text: root.logManager ? root.logManager.videoURL : ""
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            onEditingFinished: if (root.logManager) root.logManager.videoURL = text
        }
        OBKLabel { text: qsTr("Wind Speed:") }
        OBKComboBox {
            objectName: "windSpeedCombo"
            Layout.fillWidth: true
            textRole: "text"
            model: root.windSpeeds
            currentIndex: root.logManager ? root.indexOfValue(root.windSpeeds, root.logManager.windSpeed) : 0
            onActivated: (index) => { if (root.logManager) root.logManager.windSpeed = root.windSpeeds[index].value }
        }
        OBKLabel { text: qsTr("Flight Rating:") }
        OBKComboBox {
            objectName: "ratingCombo"
            Layout.fillWidth: true
            textRole: "text"
            model: root.ratings
            currentIndex: root.logManager ? root.indexOfValue(root.ratings, root.logManager.rating) : 0
            onActivated: (index) => { if (root.logManager) root.logManager.rating = root.ratings[index].value }
        }
        OBKLabel { text: qsTr("Additional Feedback:") }
        OBKTextField {
            Layout.fillWidth: true
            Layout.preferredWidth: root._fieldWidth
            text: root.logManager ? root.logManager.feedback : ""
            onEditingFinished: if (root.logManager) root.logManager.feedback = text
        }
    }

    OBKCheckBox {
        objectName: "publicLogBox"
        text: qsTr("Make this log publicly available")
        checked: root.logManager ? root.logManager.publicLog : false
        onClicked: root.logManager.publicLog = checked
    }
    OBKCheckBox {
        objectName: "autoUploadBox"
        text: qsTr("Enable automatic log uploads")
        checked: root.logManager ? root.logManager.enableAutoUpload : false
        onClicked: root.logManager.enableAutoUpload = checked
    }
    OBKCheckBox {
        objectName: "deleteAfterUploadBox"
        text: qsTr("Delete log file after uploading")
        enabled: root.logManager ? root.logManager.enableAutoUpload : false
        checked: root.logManager ? root.logManager.deleteAfterUpload : false
        onClicked: root.logManager.deleteAfterUpload = checked
    }
}
