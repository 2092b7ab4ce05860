import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk.Controls

import "LogViewerTime.js" as LogTime

// The vehicle's text messages in log order.
ListView {
    id: root
    objectName: "logViewerMessagesTab"

    required property var parser

    clip: true
    model: parser.messages

    delegate: RowLayout {
        width: ListView.view.width
        OBKLabel {
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 24
            Layout.alignment: Qt.AlignTop
            visible: modelData.time >= 0
            text: LogTime.validStartTime(root.parser.startTime)
                  ? Qt.formatDateTime(new Date(root.parser.startTime.getTime() + modelData.time * 1000), "yyyy-MM-dd HH:mm:ss.zzz")
                  : modelData.time.toFixed(3) + "s"
            textFormat: Text.PlainText
        }
        OBKLabel {
            Layout.fillWidth: true
            text: modelData.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
    }
}
