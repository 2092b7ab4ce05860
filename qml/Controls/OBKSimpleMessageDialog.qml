import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

OBKPopupDialog {
    id: root

    property alias text: _label.text
    property var acceptFunction: null
    property var closeFunction: null

    onAccepted: {
        if (acceptFunction) {
            acceptFunction()
        }
    }
    onClosed: {
        if (closeFunction) {
            closeFunction()
        }
    }

    OBKLabel {
        id: _label
        width: Math.max(root.headerMinWidth, root._windowWidth / (ScreenTools.isMobile ? 2 : 3))
        wrapMode: Text.WordWrap
    }
}
