import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Where the operator finds help. The project publishes no web site or public tracker: its
// guide is the README that is built into the program, shown here.
Rectangle {
    id: root
    objectName: "settingsPage_Help"
    color: _palette.window

    // The project's own help, in one place.
    readonly property var _links: [
        { caption: qsTr("Orbisk guide (README)"), url: "qrc:/qml/Orbisk/AppSettings/README.md" }
    ]
    property string _shownText: ""
    property string _error: ""

    function _show(url) {
        const request = new XMLHttpRequest()
        request.onreadystatechange = function() {
            if (request.readyState !== XMLHttpRequest.DONE) {
                return
            }
            root._shownText = request.responseText
            root._error = request.responseText === "" ? qsTr("The guide could not be read.") : ""
        }
        request.open("GET", url)
        request.send()
    }

    OBKPalette { id: _palette; colorGroupEnabled: true }

    OBKFlickable {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelHeight
        contentHeight: _column.height
        clip: true

        ColumnLayout {
            id: _column
            width: parent.width
            spacing: ScreenTools.defaultFontPixelHeight / 2

            OBKLabel {
                objectName: "helpVersion"
                text: qsTr("%1 version %2").arg(Orbisk.appName).arg(Orbisk.obkVersion)
            }

            Repeater {
                model: root._links
                OBKLabel {
                    required property var modelData
                    required property int index
                    objectName: "helpLink_" + index
                    textFormat: Text.RichText
                    text: "<a href=\"" + modelData.url + "\">" + modelData.caption + "</a>"
                    linkColor: _palette.text
                    onLinkActivated: link => root._show(link)
                }
            }

            OBKLabel {
                objectName: "helpError"
                visible: root._error !== ""
                text: root._error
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
