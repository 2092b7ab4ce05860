import QtQuick

import Orbisk
import Orbisk.Controls

// A thin bar along the right or bottom edge of a flickable or list view that
// shows which part of the content is in view, then fades away.
Rectangle {
    id: control

    enum Orientation { Vertical, Horizontal }

    property int orientation: OBKFlickableScrollIndicator.Vertical
    readonly property bool _vertical: orientation === OBKFlickableScrollIndicator.Vertical
    readonly property var _view: parent
    property bool showIndicator: _view !== null && (_vertical
        ? _view.flickableDirection !== Flickable.HorizontalFlick && _view.contentHeight > _view.height
        : _view.flickableDirection !== Flickable.VerticalFlick && _view.contentWidth > _view.width)

    readonly property real _thickness: ScreenTools.defaultFontPixelWidth / 2

    x: _vertical ? _view.width - width : _view.visibleArea.xPosition * _view.width
    y: _vertical ? _view.visibleArea.yPosition * _view.height : _view.height - height
    width: _vertical ? _thickness : _view.visibleArea.widthRatio * _view.width
    height: _vertical ? _view.visibleArea.heightRatio * _view.height : _thickness
    z: 1000
    visible: showIndicator
    color: _view.indicatorColor
    opacity: 0.5

    function _fade() {
        _fadeOut.restart()
    }

    onVisibleChanged: {
        if (visible) {
            _fade()
        }
    }
    onWidthChanged: _fade()
    onHeightChanged: _fade()
    Component.onCompleted: _fade()

    Connections {
        target: control._view
        function onMovementStarted() {
            _fadeOut.stop()
            control.opacity = 0.5
        }
        function onMovementEnded() { control._fade() }
        function onContentHeightChanged() { control._fade() }
    }

    NumberAnimation {
        id: _fadeOut
        target: control
        property: "opacity"
        from: 0.5
        to: 0
        duration: 2000
        easing.type: Easing.InQuint
    }
}
