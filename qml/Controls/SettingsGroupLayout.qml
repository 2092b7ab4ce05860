import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// A titled group of settings in a rounded frame, with lines between its rows.
ColumnLayout {
    id: control

    property string heading
    property string headingDescription
    property real headingPointSize: ScreenTools.defaultFontPointSize + 1
    property bool showDividers: true
    property bool showBorder: true
    property color outerBorderColor: _palette.groupBorder
    property real contentSpacing: showDividers ? ScreenTools.defaultFontPixelHeight : ScreenTools.defaultFontPixelHeight / 2

    default property alias contentData: _content.data

    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2

    // Under each visible row a divider, half the spacing below it, as long as a later row shows too.
    readonly property var _dividerYs: {
        if (!showDividers) {
            return []
        }
        const rows = []
        for (let i = 0; i < _content.children.length; i++) {
            const child = _content.children[i]
            if (!String(child).startsWith("QQuickRepeater")) {
                rows.push(child)
            }
        }
        rows.sort((a, b) => a.y - b.y)
        const ys = []
        for (let i = 0; i < rows.length; i++) {
            if (rows[i].visible && rows.slice(i + 1).some((row) => row.visible)) {
                ys.push(rows[i].y + rows[i].height + ScreenTools.defaultFontPixelHeight / 2 + (showBorder ? _margin : 0))
            }
        }
        return ys
    }

    spacing: ScreenTools.defaultFontPixelHeight / 2

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0
        visible: control.heading !== "" || control.headingDescription !== ""

        OBKLabel {
            text: control.heading
            font.pointSize: control.headingPointSize
            font.bold: true
            visible: text !== ""
        }

        OBKLabel {
            Layout.fillWidth: true
            text: control.headingDescription
            wrapMode: Text.WordWrap
            font.pointSize: ScreenTools.smallFontPointSize
            visible: text !== ""
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitWidth: _content.implicitWidth + _inset * 2
        implicitHeight: _content.implicitHeight + _inset * 2
        radius: control._margin
        color: "transparent"
        border.width: control.showBorder ? 1 : 0
        border.color: control.outerBorderColor

        readonly property real _inset: control.showBorder ? control._margin : 0

        ColumnLayout {
            id: _content
            x: parent._inset
            y: parent._inset
            width: parent.width - parent._inset * 2
            spacing: control.contentSpacing
        }

        Repeater {
            model: control._dividerYs

            Rectangle {
                x: _content.x
                y: modelData
                width: _content.width
                height: 1
                color: _palette.groupBorder
            }
        }
    }
}
