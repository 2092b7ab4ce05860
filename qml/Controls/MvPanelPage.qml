import QtQuick

import Orbisk
import Orbisk.Controls

// A see-through framed panel for pages over the fly view.
Rectangle {
    id: control

    property bool showBorder: true
    property real contentMargin: ScreenTools.defaultFontPixelHeight

    default property alias contentData: _content.data

    color: _palette.windowTransparent
    radius: ScreenTools.defaultFontPixelHeight / 3
    border.width: showBorder ? 1 : 0
    border.color: _palette.groupBorder

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    Item {
        id: _content
        anchors.fill: parent
        anchors.leftMargin: control.contentMargin / 2
        anchors.rightMargin: control.contentMargin / 2
        anchors.topMargin: control.contentMargin / 2
        anchors.bottomMargin: control.contentMargin * 2
    }
}
