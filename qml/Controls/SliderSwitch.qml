import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

// Slide to confirm: dragging the knob to the far end (or holding the space bar for
// the whole run) emits accept; anything less springs back.
Rectangle {
    id: control

    signal accept

    property string confirmText
    property alias fontPointSize: _label.font.pointSize

    readonly property real _diameter: height - 8
    readonly property real _startX: 4
    readonly property real _stopX: width - _diameter - 4

    implicitWidth: _label.contentWidth + _diameter * 2.5 + 16
    implicitHeight: _label.contentHeight * 2.5
    radius: height / 2
    color: _palette.windowShade

    OBKPalette { id: _palette; colorGroupEnabled: true }

    OBKLabel {
        id: _label
        x: _knob.x + control._diameter + (control.width - _knob.x - control._diameter - width) / 2
        anchors.verticalCenter: parent.verticalCenter
        text: control.confirmText
        color: _palette.buttonText
    }

    Rectangle {
        id: _knob
        objectName: "knob"
        x: control._startX
        anchors.verticalCenter: parent.verticalCenter
        width: control._diameter
        height: width
        radius: width / 2
        color: _palette.primaryButton

        OBKColoredImage {
            anchors.fill: parent
            anchors.margins: parent.width * 0.25
            source: "/res/ArrowRight.svg"
            color: _palette.buttonText
        }
    }

    MouseArea {
        id: _dragArea
        x: _knob.x - ScreenTools.defaultFontPixelWidth * 15
        y: _knob.y
        width: _knob.width + ScreenTools.defaultFontPixelWidth * 15
        height: _knob.height
        preventStealing: true
        drag.target: _knob
        drag.axis: Drag.XAxis
        drag.minimumX: control._startX
        drag.maximumX: control._stopX

        onReleased: {
            if (_knob.x > control._stopX - 4) {
                control.accept()
            }
            _knob.x = control._startX
        }
    }

    NumberAnimation {
        id: _spaceRun
        target: _knob
        property: "x"
        from: control._startX
        to: control._stopX
        duration: 1500
        onFinished: {
            control.accept()
            _knob.x = control._startX
        }
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space && event.modifiers === Qt.NoModifier && visible && !_dragArea.drag.active) {
            event.accepted = true
            if (!event.isAutoRepeat) {
                _spaceRun.restart()
            }
        }
    }
    Keys.onReleased: (event) => {
        if (event.key === Qt.Key_Space && !event.isAutoRepeat) {
            event.accepted = true
            _spaceRun.stop()
            _knob.x = control._startX
        }
    }
}
