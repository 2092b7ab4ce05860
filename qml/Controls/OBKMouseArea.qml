import QtQuick

import Orbisk
import Orbisk.Controls

// A mouse area over `fillItem`; on touch screens it grows to a finger's size.
MouseArea {
    id: control

    property Item fillItem
    property bool debugMobile: false

    readonly property bool _grow: ScreenTools.isMobile || debugMobile
    readonly property real _growWidth: fillItem && _grow ? Math.max(0, (ScreenTools.minTouchPixels - fillItem.width) / 2) : 0
    readonly property real _growHeight: fillItem && _grow ? Math.max(0, (ScreenTools.minTouchPixels - fillItem.height) / 2) : 0

    anchors.fill: fillItem
    anchors.leftMargin: -_growWidth
    anchors.rightMargin: -_growWidth
    anchors.topMargin: -_growHeight
    anchors.bottomMargin: -_growHeight

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.color: "red"
        border.width: 3
        visible: Orbisk.corePlugin !== null && Orbisk.corePlugin.showTouchAreas
    }
}
