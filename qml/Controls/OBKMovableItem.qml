import QtQuick

import Orbisk
import Orbisk.Controls

// An item the operator can drag around its parent and zoom with the wheel;
// a double click asks the owner to put it back.
Item {
    id: control

    property bool allowDragging: true
    property real minimumWidth: ScreenTools.defaultFontPixelHeight * 5
    property real minimumHeight: ScreenTools.defaultFontPixelHeight * 5
    property alias tForm: _scale

    signal resetRequested

    transform: Scale { id: _scale }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.OpenHandCursor
        drag.target: control.allowDragging ? control : null
        drag.minimumX: 0
        drag.minimumY: 0
        drag.maximumX: control.parent ? control.parent.width - control.width * _scale.xScale : 0
        drag.maximumY: control.parent ? control.parent.height - control.height * _scale.yScale : 0

        // Anchored sides would hold the item in place.
        onPressed: {
            control.anchors.left = undefined
            control.anchors.right = undefined
        }
        onDoubleClicked: control.resetRequested()
        onWheel: (wheel) => {
            // Zoom about the cursor, only while the item keeps its minimum size and stays inside its parent.
            const factor = wheel.angleDelta.y > 0 ? 1 + 1 / 25 : 1 - 1 / 25
            const newX = Math.max(0, control.x + (1 - factor) * wheel.x * _scale.xScale)
            const newY = Math.max(0, control.y + (1 - factor) * wheel.y * _scale.yScale)
            const newScale = _scale.xScale * factor
            const newWidth = control.width * newScale
            const newHeight = control.height * newScale
            if (newWidth >= control.minimumWidth && newHeight >= control.minimumHeight
                    && newX + newWidth <= control.parent.width && newY + newHeight <= control.parent.height) {
                control.x = newX
                control.y = newY
                _scale.xScale = newScale
                _scale.yScale = newScale
            }
        }
    }
}
