import QtQuick

import Orbisk
import Orbisk.Controls

// A one-line label that scrolls its text as an endless ribbon when it does not fit.
Item {
    id: control

    property color color: _palette.text
    property font font: Qt.font({ pointSize: ScreenTools.defaultFontPointSize, family: ScreenTools.normalFontFamily })
    property string text
    property real maxWidth: _first.width
    property real contentHeight: _first.height

    readonly property real _scrollWidth: _first.width + _blanks.width
    readonly property bool _tooWide: _first.width > maxWidth
    readonly property int _runDuration: Math.max(1, text.length * 500)
    property bool _complete: false

    implicitWidth: Math.min(_first.width, maxWidth)
    implicitHeight: _first.height
    clip: true

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    TextMetrics { id: _blanks; font: control.font; text: "  " }

    Text { id: _first; x: 0; text: control.text; font: control.font; color: control.color }
    Text { id: _second; x: control._scrollWidth; text: control.text; font: control.font; color: control.color; visible: control._tooWide }

    NumberAnimation {
        id: _firstRun
        target: _first
        property: "x"
        duration: control._runDuration
        onFinished: {
            // The copies swap places so the ribbon never ends.
            const firstStart = _second.x + control._scrollWidth
            _second.x = _first.x + control._scrollWidth
            _first.x = firstStart
            control._startRuns()
        }
    }
    NumberAnimation { id: _secondRun; target: _second; property: "x"; duration: control._runDuration }

    Timer {
        id: _restartTimer
        interval: 100
        onTriggered: {
            if (!control._complete) {
                return
            }
            _firstRun.stop()
            _secondRun.stop()
            _first.x = 0
            _second.x = control._scrollWidth
            if (control._tooWide) {
                control._startRuns()
            }
        }
    }

    function _startRuns() {
        _firstRun.from = _first.x
        _firstRun.to = _first.x - _scrollWidth
        _secondRun.from = _second.x
        _secondRun.to = _second.x - _scrollWidth
        _firstRun.restart()
        _secondRun.restart()
    }

    on_ScrollWidthChanged: _restartTimer.restart()
    onMaxWidthChanged: _restartTimer.restart()
    Component.onCompleted: { _complete = true; _restartTimer.restart() }
}
