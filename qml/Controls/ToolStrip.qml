import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

// The vertical column of action buttons at the edge of a map view.
Rectangle {
    id: root

    property var model: null
    property real maxHeight: Number.MAX_VALUE
    // The labels must read at arm's length: the default size, not the small one.
    property real fontSize: ScreenTools.defaultFontPointSize

    readonly property real _margin: ScreenTools.defaultFontPixelWidth * 0.4
    readonly property alias _dropPanel: _panel
    // The longest word of the buttons' texts: the strip is at least that wide, so that no label
    // breaks inside a word or runs past the edge.
    readonly property real _widestWord: {
        const actions = model && model.model ? model.model : []
        let widest = 0
        for (let i = 0; i < actions.length; i++) {
            for (const word of String(actions[i].text).split(/\s+/)) {
                widest = Math.max(widest, _labelMetrics.advanceWidth(word))
            }
        }
        return widest
    }

    // Whether any action is shown: read from the actions, not from the laid-out column (hidden,
    // the column is never laid out, and a strip waiting for its height would never show).
    readonly property bool _anyShown: {
        const actions = model && model.model ? model.model : []
        for (let i = 0; i < actions.length; i++) {
            if (actions[i].visible) {
                return true
            }
        }
        return false
    }

    signal dropped(int index)

    // The buttons' label margins are a tenth of a line on each side (ToolStripHoverButton).
    width: Math.max(ScreenTools.defaultFontPixelWidth * 7,
                    Math.ceil(_widestWord + _margin * 2 + _labelMetrics.height * 0.2) + 2)
    height: Math.min(maxHeight, _column.height + _margin * 2)
    // With no button to show (a submarine's Fly view, a vehicle before it can take off) a strip of
    // margins only read as a stray line on the map.
    visible: _anyShown
    radius: ScreenTools.defaultFontPixelWidth / 2
    color: _palette.windowTransparent

    OBKPalette { id: _palette }

    FontMetrics {
        id: _labelMetrics
        font.family: ScreenTools.normalFontFamily
        font.pointSize: root.fontSize
    }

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
