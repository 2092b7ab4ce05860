import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Where the operator finds help: guide, forums and chat.
Rectangle {
    id: root
    objectName: "settingsPage_Help"
    color: _palette.window

    // Placeholders until the project's own sites exist.
    readonly property var _links: [
        { caption: qsTr("Orbisk User Guide"), url: "https://orbisk.example.org/docs" },
        { caption: qsTr("PX4 Users Discussion Forum"), url: "https://orbisk.example.org/forum/px4" },
        { caption: qsTr("ArduPilot Users Discussion Forum"), url: "https://orbisk.example.org/forum/ardupilot" },
        { caption: qsTr("Orbisk Discord Channel"), url: "https://orbisk.example.org/chat" }
    ]

    OBKPalette { id: _palette; colorGroupEnabled: true }

    OBKFlickable {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelHeight
        contentHeight: _grid.height
        contentWidth: _grid.width
        clip: true

        GridLayout {
            id: _grid
            columns: 2
            rowSpacing: ScreenTools.defaultFontPixelHeight / 2
            columnSpacing: ScreenTools.defaultFontPixelWidth

            // Caption and link alternate across the grid's two columns.
            Repeater {
                model: root._links.length * 2

                OBKLabel {
                    required property int index
                    readonly property var entry: root._links[Math.floor(index / 2)]
                    readonly property bool isLink: index % 2 === 1
                    textFormat: isLink ? Text.RichText : Text.PlainText
                    text: isLink ? "<a href=\"" + entry.url + "\">" + entry.url + "</a>" : entry.caption
                    linkColor: _palette.text
                    onLinkActivated: link => Qt.openUrlExternally(link)
                }
            }
        }
    }
}
