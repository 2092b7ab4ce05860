import QtQuick
import QtQuick.Controls
import QtQuick.Shapes

import Orbisk
import Orbisk.Controls

// The panel that opens beside a checked tool-strip button, in the strip's
// coordinates, with an arrow pointing at the button.
Item {
    id: root

    property real radius: ScreenTools.defaultFontPixelHeight / 2
    property real viewportMargins: 0
    property var toolStrip: null

    readonly property real _margin: ScreenTools.defaultFontPixelWidth
    readonly property real _arrowLength: radius * 0.666
    property point _edgePoint: Qt.point(0, 0)
    property var _button: null
    property var _dismissArea: null
    // Where the arrow points, from the panel's top.
    property real _arrowPointY: 0

    visible: false
    z: 1000

    function show(panelEdgeTopPoint, panelComponent, parentButton) {
        _button = parentButton
        _edgePoint = panelEdgeTopPoint
        _loader.sourceComponent = panelComponent
        _place()
        visible = true
        if (!_dismissArea && toolStrip && toolStrip.parent) {
            _dismissArea = _dismissAreaComponent.createObject(toolStrip.parent, { z: toolStrip.z - 1 })
        }
    }

    function hide() {
        if (!_dismissArea) {
            return
        }
        _dismissArea.destroy()
        _dismissArea = null
        if (_button) {
            _button.setChecked(false)
        }
        visible = false
        _loader.sourceComponent = undefined
    }

    function _place() {
        const contentWidth = _loader.item ? _loader.item.width : 0
        const contentHeight = _loader.item ? _loader.item.height : 0
        const stripY = toolStrip ? toolStrip.y : 0
        // Never above the strip's top: whatever stands over the strip (the Plan View's tool bar)
        // stays readable. A rover's strip begins with Pattern, whose panel rose over Save and Upload.
        const viewportTop = Math.max(viewportMargins - stripY, 0)
        const viewportBottom = (toolStrip && toolStrip.parent ? toolStrip.parent.height - stripY : contentHeight) - viewportMargins
        const buttonY = _edgePoint.y + radius
        let panelHeight = contentHeight + _margin * 2
        let panelY = buttonY - panelHeight / 2
        panelY = Math.min(panelY, viewportBottom - panelHeight)
        panelY = Math.max(panelY, viewportTop)
        panelHeight = Math.min(panelHeight, viewportBottom - panelY)
        x = _edgePoint.x + _margin
        y = panelY
        width = contentWidth + _margin * 2 + _arrowLength
        height = panelHeight
        _arrowPointY = buttonY - panelY
    }

    OBKPalette { id: _palette }

    Component {
        id: _dismissAreaComponent
        MouseArea {
            anchors.fill: parent
            onClicked: root.hide()
        }
    }

    Shape {
        objectName: "dropPanelShape"
        anchors.fill: parent

        ShapePath {
            strokeWidth: -1
            fillColor: _palette.windowShade
            startX: root._arrowLength
            startY: 0
            PathLine { x: root.width; y: 0 }
            PathLine { x: root.width; y: root.height }
            PathLine { x: root._arrowLength; y: root.height }
            PathLine { x: root._arrowLength; y: root._arrowPointY + root.radius / 2 }
            PathLine { x: 0; y: root._arrowPointY }
            PathLine { x: root._arrowLength; y: root._arrowPointY - root.radius / 2 }
            PathLine { x: root._arrowLength; y: 0 }
        }
    }

    // Presses on the panel must not reach the map.
    DeadMouseArea { anchors.fill: parent }

    Flickable {
        anchors.fill: parent
        anchors.leftMargin: root._arrowLength + root._margin
        anchors.rightMargin: root._margin
        anchors.topMargin: root._margin
        anchors.bottomMargin: root._margin
        contentHeight: _loader.height
        flickableDirection: Flickable.VerticalFlick
        clip: true

        Loader {
            id: _loader
            objectName: "dropPanelLoader"
            onWidthChanged: if (root.visible) root._place()
            onHeightChanged: if (root.visible) root._place()
        }
    }
}
