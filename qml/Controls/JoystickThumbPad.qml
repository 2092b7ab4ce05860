import QtQuick

import Orbisk
import Orbisk.Controls

// One on-screen stick of the virtual joystick. The owner (the parent) gives
// `uiTotalWidth` and `uiRealX`, which decide where a touch may start.
Item {
    id: root

    property bool lightColors: true
    property real xAxis: 0
    property real yAxis: 0
    property bool yAxisPositiveRangeOnly: false
    property bool yAxisReCenter: false
    property real xPositionDelta: 0
    property real yPositionDelta: 0
    property bool touchActive: false
    property real stickPositionX: width / 2
    property real stickPositionY: yAxisReCenter ? height / 2 : height

    readonly property real _centerXY: width / 2
    readonly property real _hatWidth: ScreenTools.defaultFontPixelHeight
    property bool _resizing: false

    function _updateAxes() {
        if (!visible || width <= 0 || height <= 0) {
            return
        }
        xAxis = 2 * stickPositionX / width - 1
        if (!_resizing) {
            yAxis = yAxisPositiveRangeOnly ? 1 - stickPositionY / height : 2 * (1 - stickPositionY / height) - 1
        }
    }

    function reCenter() {
        stickPositionX = _centerXY
        if (yAxisReCenter) {
            stickPositionY = height / 2
        }
        xPositionDelta = 0
        yPositionDelta = 0
        touchActive = false
    }

    // Puts the hat back where the y-axis value `yPositionAfterResize` sits after a size change.
    function resize(yPositionAfterResize) {
        _resizing = true
        stickPositionX = _centerXY
        stickPositionY = yAxisPositiveRangeOnly ? (1 - yPositionAfterResize) * height
                                                : (1 - (yPositionAfterResize + 1) / 2) * height
        _resizing = false
    }

    function _touchAccepted(touchX) {
        const owner = parent
        const totalWidth = owner && owner.uiTotalWidth !== undefined ? owner.uiTotalWidth : 0
        const realX = owner && owner.uiRealX !== undefined ? owner.uiRealX : 0
        const c = _centerXY
        const rightPad = x > totalWidth / 2
        const limited = realX >= c
        if (!limited) {
            return rightPad ? touchX <= totalWidth - realX - x - c : touchX >= realX
        }
        return rightPad ? touchX >= 0 && touchX <= 1.75 * c : touchX >= 0.25 * c && touchX <= 2 * c
    }

    function _follow(point) {
        stickPositionX = Math.max(0, Math.min(width, point.x))
        stickPositionY = Math.max(0, Math.min(height, point.y))
    }

    onStickPositionXChanged: _updateAxes()
    onStickPositionYChanged: _updateAxes()
    onVisibleChanged: _updateAxes()
    onYAxisReCenterChanged: stickPositionY = height / 2
    Component.onCompleted: _updateAxes()

    OBKPalette { id: _palette }

    Image {
        anchors.fill: parent
        source: "/res/JoystickBezelLight.png"
        mipmap: true
        smooth: true
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: _palette.window
        opacity: 0.5

        Rectangle {
            anchors.centerIn: parent
            width: parent.width * 0.5
            height: width
            radius: width / 2
            color: "transparent"
            border.color: _palette.text
        }
        Rectangle {
            anchors.centerIn: parent
            width: parent.width * 0.75
            height: width
            radius: width / 2
            color: "transparent"
            border.color: _palette.text
        }
    }

    Item {
        anchors.fill: parent
        visible: root.yAxisPositiveRangeOnly

        Image {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: root._hatWidth
            height: width
            source: "/res/counter-clockwise-arrow.svg"
            sourceSize.height: height
        }
        Image {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: root._hatWidth
            height: width
            source: "/res/clockwise-arrow.svg"
            sourceSize.height: height
        }
        Image {
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            width: root._hatWidth
            height: width
            source: "/res/chevron-up.svg"
            sourceSize.height: height
        }
        Image {
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            width: root._hatWidth
            height: width
            source: "/res/chevron-down.svg"
            sourceSize.height: height
        }
    }

    Rectangle {
        objectName: "thumbPadHat"
        width: root._hatWidth
        height: width
        radius: width / 2
        x: root.stickPositionX - width / 2
        y: root.stickPositionY - height / 2
        color: _palette.text
    }

    MultiPointTouchArea {
        anchors.fill: parent
        minimumTouchPoints: 1
        maximumTouchPoints: 1
        touchPoints: [ TouchPoint { id: _touch } ]

        onPressed: {
            if (!root._touchAccepted(_touch.x)) {
                return
            }
            root.xPositionDelta = _touch.x - root._centerXY
            root.yPositionDelta = root.yAxisPositiveRangeOnly ? _touch.y - root.stickPositionY : _touch.y - root._centerXY
            root.touchActive = true
        }
        onUpdated: {
            if (root.touchActive) {
                root._follow(Qt.point(_touch.x, _touch.y))
            }
        }
        onReleased: root.reCenter()
        onCanceled: root.reCenter()
    }
}
