import QtQuick

import Orbisk
import Orbisk.Controls
import Orbisk.Map

// Where the vehicle reported taking a photo: a small camera on a dark disc.
MapQuickItem {
    id: root

    anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)

    OBKPalette { id: _palette }

    sourceItem: Rectangle {
        width: ScreenTools.defaultFontPixelHeight * 1.2
        height: width
        radius: width / 2
        color: Qt.rgba(0, 0, 0, 0.4)

        Rectangle {
            id: _body
            anchors.centerIn: parent
            width: parent.width * 0.6
            height: width * 0.6
            radius: 4
            color: _palette.window

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.top
                width: parent.width / 2
                height: parent.height * 0.3
                color: _palette.window
            }
            Rectangle {
                anchors.centerIn: parent
                width: parent.height * 0.9
                height: width
                radius: width / 2
                color: "transparent"
                border.color: "black"
                border.width: 2
            }
        }
    }
}
