import QtQuick

// Counts `timeoutSeconds` down in `progressLabel` and emits `timeout` once at the end.
Item {
    id: root

    property real timeoutSeconds: 0
    property string progressLabel: ""
    property bool running: false
    readonly property real progress: _progress

    signal timeout

    property real _progress: 0

    function start() {
        running = true
        _progress = 0
        progressLabel = timeoutSeconds.toFixed(1)
        _timer.restart()
        _animation.restart()
    }

    function stop() {
        running = false
        _timer.stop()
        _animation.stop()
        _progress = 0
        progressLabel = ""
    }

    // One decimal: the label cannot change more often than every tenth of a second.
    on_ProgressChanged: {
        if (running) {
            progressLabel = (timeoutSeconds - _progress * timeoutSeconds).toFixed(1)
        }
    }

    Timer {
        id: _timer
        interval: root.timeoutSeconds * 1000
        repeat: false
        onTriggered: {
            root.running = false
            _animation.stop()
            root._progress = 0
            root.progressLabel = ""
            root.timeout()
        }
    }

    NumberAnimation {
        id: _animation
        target: root
        property: "_progress"
        to: 1
        duration: root.timeoutSeconds * 1000
    }
}
