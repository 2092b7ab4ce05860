import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

// A ruler that slides under a fixed pointer at the centre; the pointer shows the
// value, and clicking it allows typing one.
Control {
    id: control

    property real value: 0
    property real from: 0
    property real to: 100
    property string unitsString: ""
    property string label: ""
    required property int decimalPlaces
    required property real majorTickStepSize

    function setValue(newValue) {
        const clamped = _clamp(newValue)
        if (clamped !== value) {
            value = clamped
            _ruler.x = _xForValue(clamped)
        }
    }

    readonly property real _fontWidth: ScreenTools.defaultFontPixelWidth
    readonly property real _centre: width / 2
    readonly property real _tickSpacing: _fontWidth * 6
    readonly property real _valuePerPixel: majorTickStepSize / _tickSpacing
    readonly property real _majorTickHeight: _fontWidth * 1.5
    readonly property real _minorTickHeight: _majorTickHeight / 2
    readonly property int _extraSteps: Math.ceil(_centre / _tickSpacing)
    readonly property real _lowestTick: Math.floor((from - _extraSteps * majorTickStepSize) / majorTickStepSize) * majorTickStepSize
    readonly property real _highestTick: Math.floor((to + _extraSteps * majorTickStepSize) / majorTickStepSize) * majorTickStepSize
    // Counted as reals: the range of a fact without limits (a float's whole span) holds more ticks
    // than an int, which wrapped to a count of -1.
    readonly property real _majorTickCount: Math.max(0, Math.round((_highestTick - _lowestTick) / majorTickStepSize) + 1)
    readonly property real _tickCount: Math.max(0, _majorTickCount * 2 - 1)
    // Ticks (major and minor) that fit across the control, and the first of them under its left edge.
    readonly property int _tickWindow: Math.min(_tickCount, Math.ceil(width / (_tickSpacing / 2)) + 3)
    readonly property int _firstVisibleTick: Math.max(0, Math.min(_tickCount - _tickWindow,
                                                                  Math.floor((-_ruler.x - _firstTickOffset) / (_tickSpacing / 2)) - 1))
    readonly property real _firstTickOffset: _centre - (from - _lowestTick) / _valuePerPixel
    readonly property real _firstPixelValue: _lowestTick - _firstTickOffset * _valuePerPixel
    readonly property int _tickDecimals: {
        const text = majorTickStepSize.toString()
        const point = text.indexOf(".")
        return point < 0 ? 0 : text.length - point - 1
    }
    // Fine steps give labels wider than a step ("-0.275" at 0.025): then only every n-th major
    // tick, counted from zero, carries its label, so that neighbouring labels keep a gap. Half a
    // character is gap enough: asking a whole one left a narrow ruler's labels ("0.0030" at
    // 0.0002) every second tick, all of them under the pointer or past the ends, so none showed.
    readonly property real _widestLabel: Math.max(_labelMetrics.advanceWidth(_lowestTick.toFixed(_tickDecimals)),
                                                  _labelMetrics.advanceWidth(_highestTick.toFixed(_tickDecimals)))
    readonly property int _labelStride: Math.max(1, Math.ceil((_widestLabel + _fontWidth / 2) / _tickSpacing))
    readonly property real _clampedValue: _clamp(value)
    readonly property string _valueText: _clampedValue.toFixed(decimalPlaces) + (unitsString === "" ? "" : " " + unitsString)
    property bool _complete: false

    function _clamp(v) {
        return Number(Math.min(Math.max(v, from), to).toFixed(decimalPlaces))
    }
    function _xForValue(v) {
        return -(v - _firstPixelValue) / _valuePerPixel + _centre
    }
    function _valueForX(x) {
        return _firstPixelValue + (_centre - x) * _valuePerPixel
    }
    function _moveRuler(animated) {
        _rulerAnimation.stop()
        if (animated) {
            _rulerAnimation.to = _xForValue(_clampedValue)
            _rulerAnimation.start()
        } else {
            _ruler.x = _xForValue(_clampedValue)
        }
    }

    onWidthChanged: {
        if (_complete) {
            _moveRuler(true)
        }
    }
    onValueChanged: _valueField.visible = false
    Component.onCompleted: {
        _complete = true
        _moveRuler(false)
    }

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    FontMetrics { id: _labelMetrics; font.family: ScreenTools.normalFontFamily; font.pointSize: ScreenTools.smallFontPointSize }
    TextMetrics { id: _captionMetrics; font.family: ScreenTools.normalFontFamily; font.pointSize: ScreenTools.defaultFontPointSize; text: control.label }

    background: Item {
        implicitHeight: control._majorTickHeight + ScreenTools.defaultFontPixelHeight / 3 + ScreenTools.defaultFontPixelHeight
                        + _captionMetrics.height / 2
    }

    contentItem: Item {
        clip: true

        // Takes every press, so nothing reaches a map below, and drags the ruler.
        MouseArea {
            id: _rulerArea
            anchors.fill: parent
            preventStealing: true
            drag.target: _ruler
            drag.axis: Drag.XAxis
            // The ruler keeps its place under the finger, threshold included.
            drag.smoothed: false
            drag.minimumX: control._xForValue(control.to)
            drag.maximumX: 0
            onClicked: control.forceActiveFocus()
        }

        Item {
            id: _ruler
            objectName: "ruler"
            y: _captionMetrics.height / 2
            width: (control.to - control._firstPixelValue) / control._valuePerPixel + (control.width - control._centre)
            height: parent.height - y

            onXChanged: {
                if (_rulerArea.drag.active) {
                    control.value = control._clamp(control._valueForX(x))
                }
            }

            // Only the ticks under the window exist (a spare one each side for
            // labels that overhang): a wide range in fine steps would otherwise
            // build tens of thousands of items. The delegates keep their places
            // and take the ticks now showing as the ruler moves.
            Repeater {
                model: control._tickWindow

                Item {
                    id: _tick
                    required property int index
                    readonly property int tickIndex: control._firstVisibleTick + index
                    readonly property bool major: tickIndex % 2 === 0
                    readonly property real tickValue: control._lowestTick + control.majorTickStepSize / 2 * tickIndex
                    objectName: major ? "majorTick" : "minorTick"
                    visible: tickIndex < control._tickCount
                    x: control._tickSpacing / 2 * tickIndex + control._firstTickOffset
                    opacity: tickValue < control.from || tickValue > control.to ? 0.5 : 1

                    Rectangle {
                        width: 1
                        height: _tick.major ? control._majorTickHeight : control._minorTickHeight
                        color: _palette.text
                    }

                    OBKLabel {
                        readonly property int step: Math.round(_tick.tickValue / control.majorTickStepSize)
                        // A label the pointer's box stands on goes, and so does one the ruler's
                        // ends cut: partly shown, its end read as a number of its own ("0 0.135000
                        // 0", "3" of -6000).
                        readonly property real _left: _ruler.x + _tick.x + x
                        readonly property bool _underPointer: _left < _pointer.x + _pointer.width + control._fontWidth / 2
                                                              && _left + width > _pointer.x - control._fontWidth / 2
                        readonly property bool _cut: _left < 0 || _left + width > control.availableWidth
                        objectName: "tickLabel"
                        x: -width / 2
                        y: control._majorTickHeight
                        text: _tick.tickValue.toFixed(control._tickDecimals)
                        font.pointSize: ScreenTools.smallFontPointSize
                        visible: _tick.major && step % control._labelStride === 0 && !_underPointer && !_cut
                    }
                }
            }
        }

        Item {
            id: _pointer
            objectName: "pointer"
            readonly property real notch: control._fontWidth / 2
            width: Math.max(_pointerLabel.contentWidth + control._fontWidth, control._fontWidth * 2 + 2)
            height: _pointerLabel.contentHeight + notch
            x: control._centre - width / 2
            y: _ruler.y + control._minorTickHeight

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 1
                width: _pointer.notch * 1.4
                height: width
                rotation: 45
                color: _palette.window
                border.width: 1
                border.color: _palette.text
            }

            Rectangle {
                y: _pointer.notch
                width: parent.width
                height: parent.height - _pointer.notch
                color: _palette.window
                border.width: 1
                border.color: _palette.text

                OBKLabel {
                    id: _pointerLabel
                    anchors.centerIn: parent
                    text: control._valueText
                }
            }

            MouseArea {
                anchors.fill: parent
                onClicked: {
                    _valueField.text = control._clampedValue.toFixed(control.decimalPlaces)
                    _valueField.visible = true
                    _valueField.forceActiveFocus()
                }
            }
        }

        OBKTextField {
            id: _valueField
            objectName: "valueField"
            anchors.centerIn: _pointer
            visible: false
            numericValuesOnly: true
            showUnits: true
            unitsLabel: control.unitsString
            onEditingFinished: {
                if (!visible) {
                    return
                }
                visible = false
                const typed = parseFloat(text)
                if (!isNaN(typed)) {
                    control.value = control._clamp(typed)
                    control._moveRuler(true)
                }
            }
        }

        OBKLabel {
            anchors.left: parent.left
            anchors.top: parent.top
            text: control.label
            visible: text !== ""

            Rectangle {
                anchors.fill: parent
                z: -1
                color: _palette.window
                opacity: 0.8
            }
        }
    }

    NumberAnimation {
        id: _rulerAnimation
        target: _ruler
        property: "x"
        duration: 500
        easing.type: Easing.OutCubic
    }
}
