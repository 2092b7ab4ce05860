import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The settings window: a list of pages on the left, the chosen page on the
// right. Only the pages that exist so far are listed.
Item {
    id: root

    readonly property var _pages: [
        { name: qsTr("App Log Viewer"), url: "qrc:/qml/Orbisk/AppSettings/AppLogging.qml" },
        { name: qsTr("MAVLink 2 Signing"), url: "qrc:/qml/Orbisk/AppSettings/SigningKeyManager.qml" },
        { name: qsTr("Vehicle Log Streaming"), url: "qrc:/qml/Orbisk/AppSettings/VehicleLogStreaming.qml" }
    ]
    property int _currentIndex: 0

    function showSettingsPage(settingsPage) {
        for (let i = 0; i < _pages.length; i++) {
            if (_pages[i].name === settingsPage) {
                _currentIndex = i
                return
            }
        }
    }

    OBKPalette { id: _palette; colorGroupEnabled: true }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: pageList.implicitWidth + ScreenTools.defaultFontPixelWidth * 2
            color: _palette.windowShade

            ColumnLayout {
                id: pageList
                anchors.fill: parent
                anchors.margins: ScreenTools.defaultFontPixelWidth

                Repeater {
                    model: root._pages
                    OBKButton {
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        text: modelData.name
                        checked: root._currentIndex === index
                        onClicked: root._currentIndex = index
                    }
                }
                Item { Layout.fillHeight: true }
            }
        }

        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            source: root._pages[root._currentIndex].url
        }
    }
}
