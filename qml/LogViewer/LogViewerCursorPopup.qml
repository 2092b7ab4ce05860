import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk.Controls

// The box beside the chart cursor: the cursor time, then one row per line of the chart.
Rectangle {
    id: root
    objectName: "logViewerCursorPopup"

    property string timeText
    // Each row: { text, color }.
    property var rows: []

    width: column.implicitWidth + ScreenTools.defaultFontPixelWidth * 2
    height: column.implicitHeight + ScreenTools.defaultFontPixelHeight
    radius: ScreenTools.defaultFontPixelHeight / 4
    color: Qt.rgba(0, 0, 0, 0.75)
    border.color: "white"

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        spacing: 0

        OBKLabel {
            text: root.timeText
            color: "white"
            font.bold: true
            textFormat: Text.PlainText
        }

        Repeater {
            model: root.rows

            OBKLabel {
                objectName: "logViewerCursorRow"
                text: modelData.text
                color: modelData.color || "white"
                textFormat: Text.PlainText
            }
        }
    }
}
