import QtQuick
import QtQuick.Controls

import OBK
import Orbisk
import Orbisk.Controls

// Over the video: the keyboard's gimbal control, clicks (point the gimbal there) or drags (move
// it at a rate that grows with the distance from where the drag began) while on-screen control is
// on, and the question to the operator when another system controls the gimbal.
Item {
    id: root

    // The displayed width of the video, in pixels: the keyboard's tracking target is sized by it.
    property real videoWidth: width

    readonly property var _activeVehicle: Orbisk.multiVehicleManager.activeVehicle ?? null
    readonly property var _controller: _activeVehicle ? _activeVehicle.gimbalController : null
    readonly property var _settings: Orbisk.settingsManager.gimbalControllerSettings
    readonly property bool _flyViewShown: typeof mainWindow !== "undefined" && mainWindow.flyViewActive
    property var _acquireDialog: null

    KeyboardGimbalController {
        objectName: "keyboardGimbalController"
        active: root._flyViewShown && !ScreenTools.isMobile && root._settings.enableKeyboardControl.rawValue
        videoWidth: root.videoWidth
    }

    MouseArea {
        id: _mouseArea
        objectName: "onScreenGimbalControl"
        anchors.fill: parent
        enabled: root._settings.enableOnScreenControl.rawValue && !!root._controller
                 && !!root._controller.activeGimbal
        acceptedButtons: Qt.LeftButton

        readonly property bool _drag: root._settings.clickAndDrag.rawValue
        property real _startX: 0
        property real _startY: 0

        // Offsets in halves of the view: 1 is the distance from the centre to an edge.
        function _pan(fromX) { return (mouseX - fromX) / (width / 2) }
        function _tilt(fromY) { return (fromY - mouseY) / (height / 2) }

        onPressed: (mouse) => {
            _startX = mouse.x
            _startY = mouse.y
        }
        onClicked: (mouse) => {
            if (!_drag && width > 0 && height > 0) {
                root._controller.gimbalOnScreenControl(_pan(width / 2), _tilt(height / 2), true, false)
            }
        }
        onReleased: {
            if (_drag && _dragTimer.running) {
                _dragTimer.stop()
                root._controller.gimbalOnScreenControlStop()
            }
        }
        onPositionChanged: {
            if (_drag && pressed && !_dragTimer.running) {
                _dragTimer.start()
            }
        }
        onCanceled: {
            if (_dragTimer.running) {
                _dragTimer.stop()
                if (root._controller) {
                    root._controller.gimbalOnScreenControlStop()
                }
            }
        }

        Timer {
            id: _dragTimer
            interval: 100
            repeat: true
            triggeredOnStart: true
            onTriggered: {
                if (root._controller && _mouseArea.width > 0 && _mouseArea.height > 0) {
                    root._controller.gimbalOnScreenControl(_mouseArea._pan(_mouseArea._startX),
                                                           _mouseArea._tilt(_mouseArea._startY), false, true)
                }
            }
        }
    }

    // Asked on every refused command: one question at a time.
    Connections {
        target: root._controller
        function onShowAcquireGimbalControlPopup() {
            if (root._acquireDialog || typeof mainWindow === "undefined") {
                return
            }
            const controller = root._controller
            root._acquireDialog = mainWindow._showMessageDialogWorker(
                        mainWindow, qsTr("Gimbal Control"),
                        qsTr("Another system is controlling the gimbal. Take control of it?"),
                        Dialog.Yes | Dialog.No,
                        function() { controller.acquireGimbalControl() },
                        function() { root._acquireDialog = null })
        }
    }
}
