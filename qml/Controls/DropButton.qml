import QtQuick
import QtQuick.Controls
import QtQuick.Shapes

import Orbisk
import Orbisk.Controls

// A round map button that drops a panel with an arrow pointing back at it.
// `checked` shows the panel; a click anywhere else in the view port closes it.
Item {
    id: control

    signal clicked

    property alias buttonImage: _button.buttonImage
    property alias rotateImage: _button.rotateImage
    property alias lightBorders: _button.lightBorders
    property real radius: ScreenTools.isMobile ? ScreenTools.defaultFontPixelHeight * 1.75 : ScreenTools.defaultFontPixelHeight * 1.25
    property int dropDirection: dropDown
    property alias dropDownComponent: _dropLoader.sourceComponent
    property real viewportMargins: 0
    property real topMargin: parent && Window.window ? parent.height - Window.window.height : 0
    property bool checked: false
    property ButtonGroup buttonGroup: null

    readonly property int dropLeft: 1
    readonly property int dropRight: 2
    readonly property int dropUp: 3
    readonly property int dropDown: 4

    readonly property real _margin: ScreenTools.defaultFontPixelWidth / 2
    readonly property real _arrowReach: radius * 0.666
    // The drop-down's box and arrow, in this item's coordinates.
    property rect _box: Qt.rect(0, 0, 0, 0)
    property point _arrowBase1
    property point _arrowBase2
    property point _arrowPoint

    width: radius * 2
    height: radius * 2
    // The widgets layer above the map.
    z: 100

    onButtonGroupChanged: {
        if (buttonGroup) {
            buttonGroup.addButton(control)
        }
    }

    function hideDropDown() {
        checked = false
    }

    function _viewport() {
        const outer = parent ? Qt.rect(0, 0, parent.width, parent.height) : Qt.rect(0, 0, 0, 0)
        return Qt.rect(viewportMargins, viewportMargins + topMargin,
                       outer.width - viewportMargins * 2, outer.height - viewportMargins * 2 - topMargin)
    }

    function _calcPositions() {
        const boxWidth = (_dropLoader.item ? _dropLoader.item.width : 0) + _margin * 2
        const boxHeight = (_dropLoader.item ? _dropLoader.item.height : 0) + _margin * 2
        const viewport = _viewport()
        // Button centre and box, first in the parent's coordinates.
        const centreX = x + radius
        const centreY = y + radius
        const vertical = dropDirection === dropUp || dropDirection === dropDown
        let boxX
        let boxY
        if (vertical) {
            boxX = centreX - boxWidth / 2
            boxY = dropDirection === dropDown ? y + height + _margin : y - _margin - boxHeight
            boxX = Math.max(viewport.x, Math.min(boxX, viewport.x + viewport.width - boxWidth))
        } else {
            boxY = centreY - boxHeight / 2
            boxX = dropDirection === dropRight ? x + width + _margin : x - _margin - boxWidth
            boxY = Math.max(viewport.y, Math.min(boxY, viewport.y + viewport.height - boxHeight))
        }
        _box = Qt.rect(boxX - x, boxY - y, boxWidth, boxHeight)

        // The arrow's base lies on the side facing the button; its point aims at the button's centre.
        const half = radius / 2
        const localCentreX = radius
        const localCentreY = radius
        if (vertical) {
            const edgeY = dropDirection === dropDown ? _box.y : _box.y + _box.height
            const baseX = Math.max(_box.x + half, Math.min(localCentreX, _box.x + _box.width - half))
            _arrowBase1 = Qt.point(baseX - half, edgeY)
            _arrowBase2 = Qt.point(baseX + half, edgeY)
            _arrowPoint = _pointTowards(Qt.point(baseX, edgeY), localCentreX, localCentreY)
        } else {
            const edgeX = dropDirection === dropRight ? _box.x : _box.x + _box.width
            const baseY = Math.max(_box.y + half, Math.min(localCentreY, _box.y + _box.height - half))
            _arrowBase1 = Qt.point(edgeX, baseY - half)
            _arrowBase2 = Qt.point(edgeX, baseY + half)
            _arrowPoint = _pointTowards(Qt.point(edgeX, baseY), localCentreX, localCentreY)
        }
    }

    function _pointTowards(from, targetX, targetY) {
        const dx = targetX - from.x
        const dy = targetY - from.y
        const length = Math.sqrt(dx * dx + dy * dy)
        if (length === 0) {
            return from
        }
        return Qt.point(from.x + dx / length * _arrowReach, from.y + dy / length * _arrowReach)
    }

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    OBKRoundButton {
        id: _button
        anchors.fill: parent
        radius: control.radius
        checked: control.checked
        onClicked: {
            control._calcPositions()
            control.clicked()
        }
    }

    // Any click in the view port outside the drop-down closes it.
    MouseArea {
        readonly property rect _viewport: control._viewport()

        x: _viewport.x - control.x
        y: _viewport.y - control.y
        width: _viewport.width
        height: _viewport.height
        visible: control.checked
        onClicked: {
            control.checked = false
            control.clicked()
        }
    }

    Item {
        objectName: "dropDown"
        x: control._box.x
        y: control._box.y
        width: control._box.width
        height: control._box.height
        visible: control.checked

        Shape {
            x: -parent.x
            y: -parent.y

            ShapePath {
                strokeWidth: -1
                fillColor: _palette.windowShade
                startX: control._box.x
                startY: control._box.y
                PathLine { x: control._box.x + control._box.width; y: control._box.y }
                PathLine { x: control._box.x + control._box.width; y: control._box.y + control._box.height }
                PathLine { x: control._box.x; y: control._box.y + control._box.height }
                PathLine { x: control._box.x; y: control._box.y }
                PathMove { x: control._arrowBase1.x; y: control._arrowBase1.y }
                PathLine { x: control._arrowPoint.x; y: control._arrowPoint.y }
                PathLine { x: control._arrowBase2.x; y: control._arrowBase2.y }
                PathLine { x: control._arrowBase1.x; y: control._arrowBase1.y }
            }
        }

        // The drop-down swallows its own clicks.
        MouseArea { anchors.fill: parent }

        Loader {
            id: _dropLoader
            x: control._margin
            y: control._margin
            onLoaded: control._calcPositions()
        }
    }
}
