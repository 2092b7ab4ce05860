import QtQuick
import QtQuick.Controls
import QtQuick.Shapes

import Orbisk
import Orbisk.Controls

// A panel beside the clicked item with an arrow pointing at it; it drops to the
// left when there is no room on the right.
Popup {
    id: root

    property alias sourceComponent: _loader.sourceComponent
    property rect clickRect: Qt.rect(0, 0, 0, 0)
    property rect dropViewPort: Qt.rect(0, 0, parent ? parent.width : 0, parent ? parent.height : 0)

    readonly property real _arrowLength: ScreenTools.defaultFontPixelWidth * 2
    readonly property real _innerMargin: ScreenTools.defaultFontPixelWidth / 2
    property bool _arrowOnRight: false
    // Where the arrow's point sits, from the panel's top.
    property real _arrowPointY: height / 2

    modal: true
    dim: false
    focus: true
    clip: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    leftPadding: _innerMargin + (_arrowOnRight ? 0 : _arrowLength)
    rightPadding: _innerMargin + (_arrowOnRight ? _arrowLength : 0)
    topPadding: _innerMargin
    bottomPadding: _innerMargin

    onAboutToShow: _place()

    function _place() {
        const viewRight = dropViewPort.x + dropViewPort.width
        const viewBottom = dropViewPort.y + dropViewPort.height
        _arrowOnRight = clickRect.x + clickRect.width + width > viewRight
        x = _arrowOnRight ? clickRect.x - width : clickRect.x + clickRect.width
        const centred = clickRect.y + clickRect.height / 2 - height / 2
        const clamped = Math.max(dropViewPort.y, Math.min(centred, viewBottom - height))
        y = clamped
        _arrowPointY = height / 2 + centred - clamped
    }

    OBKPalette { id: _palette; colorGroupEnabled: true }

    background: Item {
        Rectangle {
            x: root._arrowOnRight ? 0 : root._arrowLength
            width: parent.width - root._arrowLength
            height: parent.height
            radius: ScreenTools.defaultFontPixelHeight / 2
            color: _palette.window
        }

        Shape {
            objectName: "dropPanelArrow"
            anchors.fill: parent

            ShapePath {
                strokeWidth: -1
                fillColor: _palette.window
                startX: root._arrowOnRight ? root.width : 0
                startY: root._arrowPointY
                PathLine {
                    x: root._arrowOnRight ? root.width - root._arrowLength : root._arrowLength
                    y: root._arrowPointY - root._arrowLength / 2
                }
                PathLine {
                    x: root._arrowOnRight ? root.width - root._arrowLength : root._arrowLength
                    y: root._arrowPointY + root._arrowLength / 2
                }
            }
        }
    }

    contentItem: SettingsGroupLayout {
        Loader { id: _loader }
    }
}
