import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

// One test slider: sends its position every 50 ms while deflected. An actuator with an "off" value
// (NaN default) gets a snap range below its minimum that sends NaN, which releases it.
Column {
    id: root

    property var channel: null
    property alias value: _slider.value
    readonly property real _min: channel ? channel.min : 0
    readonly property real _max: channel ? channel.max : 1
    readonly property real _default: channel ? channel.defaultValue : 0
    readonly property bool _hasOffValue: isNaN(_default)
    readonly property real _snapRange: _hasOffValue ? (_max - _min) * 0.15 : 0
    readonly property real _defaultPosition: _hasOffValue ? _min - _snapRange : _default
    property bool _started: false

    signal actuatorValueChanged(real value)

    spacing: ScreenTools.defaultFontPixelHeight / 4

    function stop() {
        _timer.stop()
        _slider.value = _defaultPosition
    }

    function stopSending() {
        _timer.stop()
    }

    function _sendValue() {
        const value = _slider.value < _min - _snapRange / 2 ? _default : _slider.value
        root.actuatorValueChanged(value)
    }

    Slider {
        id: _slider
        objectName: root.channel ? "actuatorSlider_" + root.channel.function : ""
        orientation: Qt.Vertical
        height: ScreenTools.defaultFontPixelHeight * 6
        anchors.horizontalCenter: parent.horizontalCenter
        from: root._min - root._snapRange
        to: root._max
        stepSize: (root._max - root._min) / 100
        value: root._defaultPosition
        onValueChanged: {
            if (!root._started) {
                return
            }
            if (root._hasOffValue && value < root._min) {
                value = value < root._min - root._snapRange / 2 ? root._min - root._snapRange : root._min
            }
            if (!_timer.running) {
                _timer.start()
                root._sendValue()
            }
        }
        Component.onCompleted: root._started = true
    }

    Timer {
        id: _timer
        interval: 50
        repeat: true
        onTriggered: root._sendValue()
    }

    Item {
        width: _label.contentHeight
        height: _label.contentWidth
        anchors.horizontalCenter: parent.horizontalCenter
        OBKLabel {
            id: _label
            anchors.centerIn: parent
            rotation: -90
            text: root.channel ? root.channel.label : ""
        }
    }
}
