import QtQuick
import QtQuick.Window

import Orbisk
import Orbisk.Controls

// The small frame in the lower left corner that shows one of two views while
// the other one fills the screen. Each view carries a PipState as `pipState`.
Item {
    id: root

    required property var item1
    property var item2: null
    property string item1IsFullSettingsKey
    property bool show: true

    property real _pipSize: 0
    property bool _isExpanded: true
    property bool _itemInWindow: false
    readonly property real _minSize: parent ? parent.width * 0.1 : 0
    readonly property real _maxSize: parent ? parent.width * 0.75 : 0
    readonly property var _fullItem: item1 && item1.pipState && item1.pipState.state === item1.pipState.fullState ? item1 : item2
    readonly property var _pipItem: _fullItem === item1 ? item2 : item1
    readonly property bool _showIcons: ScreenTools.isMobile || _hover.containsMouse
    readonly property real _iconSize: ScreenTools.defaultFontPixelHeight * 2.5
    readonly property alias _pipContentItem: _content
    property var _window: null

    width: _pipSize
    height: _pipSize * 9 / 16
    visible: show && !!item2 && !_itemInWindow

    function _clampSize() {
        _pipSize = Math.max(_minSize, Math.min(_maxSize, _pipSize))
    }

    function _resizeBy(delta) {
        const size = _pipSize + delta
        if (size >= _minSize && size <= _maxSize) {
            _pipSize = size
        }
    }

    function _setPipIsExpanded(expanded) {
        _isExpanded = expanded
        Orbisk.saveBoolGlobalSetting("IsPIPVisible", expanded)
    }

    function _initForItems() {
        const item1IsFull = item1IsFullSettingsKey === "" ? true : Orbisk.loadBoolGlobalSetting(item1IsFullSettingsKey, true)
        if (item1 && item2) {
            item1.pipState.state = item1IsFull ? item1.pipState.fullState : item1.pipState.pipState
            item2.pipState.state = item1IsFull ? item2.pipState.pipState : item2.pipState.fullState
        } else if (item1) {
            item1.pipState.state = item1.pipState.fullState
        }
        _isExpanded = Orbisk.loadBoolGlobalSetting("IsPIPVisible", true)
    }

    function _swapPip() {
        if (!item1 || !item2) {
            return
        }
        const newFull = _pipItem
        const newPip = _fullItem
        newFull.pipState.state = newFull.pipState.fullState
        newPip.pipState.state = newPip.pipState.pipState
        if (item1IsFullSettingsKey !== "") {
            Orbisk.saveBoolGlobalSetting(item1IsFullSettingsKey, newFull === item1)
        }
    }

    function _popPipIntoWindow() {
        _itemInWindow = true
        _pipItem.pipState.state = _pipItem.pipState.windowState
    }

    function _windowContentItem() {
        if (!_window) {
            _window = _windowComponent.createObject(root)
        }
        return _window.contentItem
    }

    function _showWindow() {
        _window.show()
    }

    function _windowClosed() {
        const item = _pipItem
        item.pipState.windowAboutToClose()
        item.pipState.state = item.pipState.pipState
        _itemInWindow = false
    }

    Component.onCompleted: {
        _pipSize = parent ? parent.width * 0.2 : 0
        _initForItems()
    }
    onItem2Changed: _initForItems()
    on_MinSizeChanged: _clampSize()
    on_MaxSizeChanged: _clampSize()

    Component {
        id: _windowComponent
        Window {
            width: root.width * 2
            height: root.height * 2
            title: root._pipItem ? (root._pipItem.objectName || "") : ""
            onClosing: root._windowClosed()
        }
    }

    Item {
        id: _content
        objectName: "pipContent"
        anchors.fill: parent
        visible: root._isExpanded
    }

    MouseArea {
        id: _hover
        objectName: "pipSwapArea"
        anchors.fill: parent
        hoverEnabled: true
        enabled: root._isExpanded
        onClicked: root._swapPip()
    }

    Image {
        objectName: "pipResizeIcon"
        anchors.top: parent.top
        anchors.right: parent.right
        width: root._iconSize
        height: width
        source: "/qmlimages/pipResize.svg"
        sourceSize.height: height
        visible: root._isExpanded && root._showIcons

        MouseArea {
            anchors.fill: parent
            preventStealing: true
            property real _startX: 0
            onPressed: (mouse) => { _startX = mapToItem(root.parent, mouse.x, 0).x }
            onPositionChanged: (mouse) => {
                const x = mapToItem(root.parent, mouse.x, 0).x
                root._resizeBy(x - _startX)
                _startX = x
            }
        }
    }

    Image {
        objectName: "pipWindowIcon"
        anchors.top: parent.top
        anchors.left: parent.left
        width: root._iconSize
        height: width
        source: "/qmlimages/PiP.svg"
        sourceSize.height: height
        visible: root._isExpanded && !ScreenTools.isMobile && _hover.containsMouse

        MouseArea {
            anchors.fill: parent
            onClicked: root._popPipIntoWindow()
        }
    }

    Image {
        objectName: "pipHideIcon"
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        width: root._iconSize
        height: width
        source: "/qmlimages/pipHide.svg"
        sourceSize.height: height
        visible: root._isExpanded && root._showIcons

        MouseArea {
            anchors.fill: parent
            onClicked: root._setPipIsExpanded(false)
        }
    }

    Rectangle {
        objectName: "pipExpandButton"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        width: ScreenTools.defaultFontPixelHeight * 2
        height: width
        radius: width / 3
        visible: !root._isExpanded
        color: Qt.rgba(0, 0, 0, root._fullItem && root._fullItem.pipState && root._fullItem.pipState.isDark ? 0.75 : 0.5)

        Image {
            anchors.fill: parent
            anchors.margins: parent.width / 6
            source: "/res/buttonRight.svg"
            sourceSize.height: height
            fillMode: Image.PreserveAspectFit
        }

        MouseArea {
            anchors.fill: parent
            onClicked: root._setPipIsExpanded(true)
        }
    }
}
