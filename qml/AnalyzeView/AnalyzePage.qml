import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk.Controls

// What every Analyze page shares: a description (or a header of its own) above the content, and
// the button that moves the page into a window of its own.
Item {
    id: root

    // The content, as a component or as child items.
    property alias pageComponent: contentLoader.sourceComponent
    default property alias content: contentArea.data
    property string pageDescription
    property Component headerComponent: null
    readonly property real availableWidth: contentArea.width
    readonly property real availableHeight: contentArea.height
    property bool allowPopout: false
    property bool popped: false

    signal popout()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelWidth / 2
        spacing: ScreenTools.defaultFontPixelHeight / 4

        Loader {
            Layout.fillWidth: true
            Layout.rightMargin: popoutButton.visible ? popoutButton.width : 0
            // As tall as the pop-out button beside it, which hung over the content's corner.
            Layout.minimumHeight: popoutButton.visible ? popoutButton.height : 0
            visible: !ScreenTools.isShortScreen && root.headerComponent !== null
            active: visible
            sourceComponent: root.headerComponent
        }

        OBKLabel {
            objectName: "analyzePageDescription"
            Layout.fillWidth: true
            Layout.rightMargin: popoutButton.visible ? popoutButton.width : 0
            Layout.minimumHeight: popoutButton.visible ? popoutButton.height : 0
            visible: !ScreenTools.isShortScreen && root.headerComponent === null && text !== ""
            text: root.pageDescription
            wrapMode: Text.WordWrap
        }

        Item {
            id: contentArea
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            Loader {
                id: contentLoader
                anchors.fill: parent
            }
        }
    }

    // A window drawn in outline with a second one over it: "open in a window of its own".
    Item {
        id: popoutButton
        objectName: "analyzePagePopout"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: ScreenTools.defaultFontPixelWidth / 2
        width: ScreenTools.defaultFontPixelHeight * 1.5
        height: width
        visible: root.allowPopout && !root.popped && !ScreenTools.isMobile
        z: 10

        Rectangle {
            x: 0; y: parent.height * 0.3
            width: parent.width * 0.7; height: parent.height * 0.7
            color: "transparent"
            border.color: _palette.text
            border.width: 1
        }
        Rectangle {
            x: parent.width * 0.3; y: 0
            width: parent.width * 0.7; height: parent.height * 0.7
            color: _palette.window
            border.color: _palette.text
            border.width: 2
        }
        MouseArea {
            anchors.fill: parent
            onClicked: root.popout()
        }
    }

    OBKPalette { id: _palette }
}
