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
    readonly property bool _hasOffValue: isNaN(channel.defaultValue)
    readonly property real _snapRange: _hasOffValue ? (channel.max - channel.min) * 0.15 : 0
    readonly property real _defaultPosition: _hasOffValue ? channel.min - _snapRange : channel.defaultValue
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
        const value = _slider.value < channel.min - _snapRange / 2 ? channel.defaultValue : _slider.value
        root.actuatorValueChanged(value)
    }

    Slider {
        id: _slider
        objectName: "actuatorSlider_" + root.channel.function
        orientation: Qt.Vertical
        height: ScreenTools.defaultFontPixelHeight * 6
        anchors.horizontalCenter: parent.horizontalCenter
        from: root.channel.min - root._snapRange
        to: root.channel.max
        stepSize: (root.channel.max - root.channel.min) / 100
        value: root._defaultPosition
        onValueChanged: {
            if (!root._started) {
                return
            }
            if (root._hasOffValue && value < root.channel.min) {
                value = value < root.channel.min - root._snapRange / 2 ? root.channel.min - root._snapRange : root.channel.min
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
            text: root.channel.label
        }
    }
}
