import QtQuick

import Orbisk
import Orbisk.Controls

// The panel at the right of the map with the plan tree; its tab opens and closes it.
Item {
    id: root

    property var planView: null
    property real maxWidth: ScreenTools.defaultFontPixelWidth * 40
    property bool open: true
    readonly property alias treeView: _tree

    readonly property real _panelWidth: Math.min(maxWidth, ScreenTools.defaultFontPixelWidth * 40)

    width: (open ? _panelWidth : 0) + _tab.width

    OBKPalette { id: _palette }

    Rectangle {
        id: _tab
        objectName: "planRightPanelTab"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: ScreenTools.defaultFontPixelWidth * 2
        height: ScreenTools.defaultFontPixelHeight * 3
        color: _palette.windowTransparent
        OBKLabel {
            anchors.centerIn: parent
            text: root.open ? "\u25B6" : "\u25C0"
        }
        MouseArea {
            anchors.fill: parent
            onClicked: root.open = !root.open
        }
    }

    Rectangle {
        anchors.left: _tab.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        visible: root.open
        color: _palette.window
        radius: ScreenTools.defaultFontPixelWidth / 2

        // Opaque and without smoothed edges, so that the scene graph draws it in its opaque pass
        // and the map under the panel is not shaded at all; the rounded rim around it blends.
        Rectangle {
            anchors.fill: parent
            anchors.topMargin: parent.radius
            anchors.bottomMargin: parent.radius
            color: parent.color
            antialiasing: false
        }

        DeadMouseArea { anchors.fill: parent }

        PlanTreeView {
            id: _tree
            objectName: "planTreeView"
            anchors.fill: parent
            anchors.margins: ScreenTools.defaultFontPixelWidth / 2
            // The tree's scroll bar stands in the panel's right margin.
            anchors.rightMargin: ScreenTools.defaultFontPixelWidth / 2 - scrollBarWidth
            planView: root.planView
        }
    }
}
