import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk.AnalyzeView
import Orbisk.Controls

// Writes the camera positions of a flight log into copies of the survey photos: the log, the
// photo folder and (optionally) an output folder, then the run with its list of photos.
AnalyzePage {
    id: root
    objectName: "geoTagPage"

    readonly property var _controller: GeoTagController

    pageDescription: qsTr("Geotag images using camera trigger positions from a flight log.")
    allowPopout: true

    OBKFileDialog {
        id: logDialog
        title: qsTr("Select log file")
        nameFilters: [qsTr("Flight logs (*.bin *.ulg)"), qsTr("All files (*)")]
        folder: Orbisk.settingsManager.appSettings.logSavePath
        onAcceptedForLoad: (file) => root._controller.logFile = file
    }

    OBKFileDialog {
        id: imageDialog
        title: qsTr("Select image directory")
        selectFolder: true
        folder: Orbisk.settingsManager.appSettings.photoSavePath
        onAcceptedForLoad: (file) => root._controller.imageDirectory = file
    }

    OBKFileDialog {
        id: saveDialog
        title: qsTr("Select save directory")
        selectFolder: true
        folder: root._controller.imageDirectory
        onAcceptedForLoad: (file) => root._controller.saveDirectory = file
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelWidth
        spacing: ScreenTools.defaultFontPixelHeight / 2

        GridLayout {
            Layout.fillWidth: true
            columns: 3
            enabled: !root._controller.inProgress

            OBKLabel { text: qsTr("Log file") }
            OBKTextField {
                objectName: "geoTagLogFile"
                Layout.fillWidth: true
                text: root._controller.logFile
                onEditingFinished: if (text !== root._controller.logFile) { root._controller.logFile = text }
            }
            OBKButton {
                text: qsTr("Browse")
                onClicked: logDialog.openForLoad()
            }

            OBKLabel { text: qsTr("Image directory") }
            OBKTextField {
                objectName: "geoTagImageDirectory"
                Layout.fillWidth: true
                text: root._controller.imageDirectory
                onEditingFinished: if (text !== root._controller.imageDirectory) { root._controller.imageDirectory = text }
            }
            OBKButton {
                text: qsTr("Browse")
                onClicked: imageDialog.openForLoad()
            }

            OBKLabel { text: qsTr("Save directory") }
            OBKTextField {
                objectName: "geoTagSaveDirectory"
                Layout.fillWidth: true
                placeholderText: qsTr("/TAGGED folder in your image folder")
                text: root._controller.saveDirectory
                onEditingFinished: if (text !== "" && text !== root._controller.saveDirectory) { root._controller.saveDirectory = text }
            }
            OBKButton {
                text: qsTr("Browse")
                onClicked: saveDialog.openForLoad()
            }
        }

        RowLayout {
            enabled: !root._controller.inProgress
            spacing: ScreenTools.defaultFontPixelWidth * 2

            OBKLabel { text: qsTr("Tolerance (s)") }
            OBKTextField {
                objectName: "geoTagTolerance"
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 8
                text: root._controller.toleranceSecs.toFixed(1)
                validator: DoubleValidator { bottom: 0.1; top: 60 }
                onEditingFinished: root._controller.toleranceSecs = parseFloat(text)
            }
            OBKCheckBox {
                objectName: "geoTagRecursive"
                text: qsTr("Include sub-folders")
                checked: root._controller.recursiveScan
                onClicked: root._controller.recursiveScan = checked
            }
            OBKCheckBox {
                objectName: "geoTagPreview"
                text: qsTr("Preview only")
                checked: root._controller.previewMode
                onClicked: root._controller.previewMode = checked
            }
        }

        RowLayout {
            Layout.fillWidth: true

            OBKButton {
                objectName: "geoTagStart"
                text: root._controller.inProgress ? qsTr("Cancel Tagging") : qsTr("Start Tagging")
                enabled: root._controller.inProgress || (root._controller.logFile !== "" && root._controller.imageDirectory !== "")
                onClicked: root._controller.inProgress ? root._controller.cancelTagging() : root._controller.startTagging()
            }
            OBKProgressBar {
                objectName: "geoTagProgress"
                Layout.fillWidth: true
                from: 0
                to: 100
                value: root._controller.progress
            }
        }

        OBKLabel {
            objectName: "geoTagError"
            Layout.fillWidth: true
            visible: text !== ""
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            color: geoTagPalette.warningText
            text: root._controller.errorMessage
        }

        OBKLabel {
            objectName: "geoTagSummary"
            visible: !root._controller.inProgress && root._controller.progress === 100
            text: qsTr("Tagged: %1   Skipped: %2   Failed: %3").arg(root._controller.taggedCount)
                                                               .arg(root._controller.skippedCount)
                                                               .arg(root._controller.failedCount)
        }

        ListView {
            objectName: "geoTagImageList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: root._controller.imageModel
            ScrollBar.vertical: ScrollBar { }

            delegate: RowLayout {
                width: ListView.view.width
                spacing: ScreenTools.defaultFontPixelWidth * 2

                OBKLabel {
                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 30
                    elide: Text.ElideMiddle
                    textFormat: Text.PlainText
                    text: fileName
                }
                OBKLabel {
                    objectName: "geoTagStatus_" + index
                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 12
                    text: statusString
                }
                OBKLabel {
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: errorMessage !== "" ? errorMessage
                                              : (coordinate.isValid ? coordinate.latitude.toFixed(7) + ", " + coordinate.longitude.toFixed(7)
                                                                      + "  " + coordinate.altitude.toFixed(2) + " m" : "")
                }
            }
        }
    }

    OBKPalette { id: geoTagPalette; colorGroupEnabled: true }
}
