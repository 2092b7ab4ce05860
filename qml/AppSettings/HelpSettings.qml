import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

import "HelpGuide.js" as HelpGuide

// Where the operator finds help. The project publishes no web site or public tracker: its
// guide is its README, built into the program and shown here.
Rectangle {
    id: root
    objectName: "settingsPage_Help"
    color: _palette.window

    // The project's own help, in one place.
    readonly property var _links: [
        { caption: qsTr("Orbisk guide (README)"), text: HelpGuide.text }
    ]
    property string _shownText: ""

    OBKPalette { id: _palette; colorGroupEnabled: true }

    OBKFlickable {
        id: _flick
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelHeight
        contentHeight: _column.height
        clip: true

        ColumnLayout {
            id: _column
            width: _flick.width
            spacing: ScreenTools.defaultFontPixelHeight / 2

            OBKLabel {
                objectName: "helpVersion"
                text: qsTr("%1 version %2").arg(Orbisk.appName).arg(Orbisk.obkVersion)
            }

            Repeater {
                model: root._links
                OBKButton {
                    required property var modelData
                    required property int index
                    objectName: "helpLink_" + index
                    text: modelData.caption
                    onClicked: root._shownText = modelData.text
                }
            }

            OBKLabel {
                objectName: "helpText"
                Layout.fillWidth: true
                visible: root._shownText !== ""
                textFormat: Text.MarkdownText
                wrapMode: Text.WordWrap
                text: root._shownText
            }
        }
    }
}
