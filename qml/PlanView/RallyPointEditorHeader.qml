import QtQuick

import Orbisk
import Orbisk.Controls

// What rally points are for, shown while the plan has none.
Column {
    id: root

    property var planView: null
    property var editorObject: null

    objectName: "rallyHeader"
    spacing: ScreenTools.defaultFontPixelHeight / 4

    OBKLabel {
        width: root.width
        wrapMode: Text.WordWrap
        text: qsTr("Rally Points provide alternate landing points when performing a Return to Launch (RTL).")
    }
}
