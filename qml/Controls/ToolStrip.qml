import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

// The vertical column of action buttons at the edge of a map view.
Rectangle {
    id: root

    property var model: null
    property real maxHeight: Number.MAX_VALUE
    property real fontSize: ScreenTools.smallFontPointSize

    readonly property real _margin: ScreenTools.defaultFontPixelWidth * 0.4
    readonly property alias _dropPanel: _panel

    signal dropped(int index)

    width: ScreenTools.defaultFontPixelWidth * 7
    height: Math.min(maxHeight, _column.height + _margin * 2)
    radius: ScreenTools.defaultFontPixelWidth / 2
    color: _palette.windowTransparent

    OBKPalette { id: _palette }

    ToolStripDropPanel { id: _panel; toolStrip: root }

    // Clicks a button as the user would: a checkable one toggles first.
    function simulateClick(buttonIndex) {
        const button = _repeater.itemAt(buttonIndex)
        if (!button) {
            return
        }
        if (button.checkable) {
            button.setChecked(!button.checked)
        }
        button.clicked()
    }

    function _uncheckOthers(checkedButton) {
        for (let i = 0; i < _repeater.count; i++) {
            const button = _repeater.itemAt(i)
            if (button && button !== checkedButton && button.checked) {
                button.setChecked(false)
            }
        }
    }

    // Presses on the strip must not pan the map below it.
    DeadMouseArea { anchors.fill: parent }

    Flickable {
        id: _flickable
        anchors.fill: parent
        anchors.margins: root._margin
        contentHeight: _column.height
        flickableDirection: Flickable.VerticalFlick
        clip: true

        Column {
            id: _column
            width: parent.width
            spacing: ScreenTools.defaultFontPixelWidth / 4

            Repeater {
                id: _repeater
                model: root.model ? root.model.model : []

                ToolStripHoverButton {
                    width: _column.width
                    height: width
                    radius: ScreenTools.defaultFontPixelWidth / 2
                    fontPointSize: root.fontSize
                    toolStripAction: modelData
                    dropPanel: root._dropPanel
                    _stripIndex: index
                    onDropped: (buttonIndex) => root.dropped(buttonIndex)
                    onCheckedChanged: {
                        if (checked) {
                            root._uncheckOthers(this)
                        }
                    }
                }
            }
        }
    }
}
