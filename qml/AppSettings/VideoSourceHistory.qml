import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The video sources used last, newest first: one click takes one up again, another forgets it.
ColumnLayout {
    id: root

    readonly property var _video: Orbisk.settingsManager.videoSettings
    readonly property var _history: _video.videoSourceHistory

    function _label(type) {
        const source = _video.availableVideoSources.find(entry => entry.type === type)
        return source ? source.label : type
    }

    spacing: ScreenTools.defaultFontPixelHeight * 0.25
    visible: _history.length > 0

    OBKLabel {
        text: qsTr("Recent Sources")
        font.bold: true
    }

    Repeater {
        model: root._history

        RowLayout {
            id: entry
            required property var modelData
            required property int index
            Layout.fillWidth: true
            spacing: ScreenTools.defaultFontPixelWidth

            OBKButton {
                objectName: "videoSourceHistory_use" + entry.index
                Layout.fillWidth: true
                text: entry.modelData.address !== "" ? qsTr("%1: %2").arg(root._label(entry.modelData.type)).arg(entry.modelData.address)
                                                     : root._label(entry.modelData.type)
                onClicked: root._video.applyManualSource(entry.modelData)
            }
            OBKButton {
                objectName: "videoSourceHistory_remove" + entry.index
                text: qsTr("Remove")
                onClicked: root._video.removeVideoSourceHistory(entry.index)
            }
        }
    }
}
