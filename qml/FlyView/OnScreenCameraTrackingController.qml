import QtQuick

// Over the video: a click asks the camera to track a point, a drag a rectangle (while tracking
// is on and the camera can), and the camera's own report of what it tracks is outlined in red.
// Coordinates go to the camera normalised to the video image, which is centred in this item.
Item {
    id: root

    property var camera: null
    property real videoWidth: width
    property real videoHeight: height

    readonly property bool _enabled: camera ? camera.trackingEnabled : false
    readonly property real _marginX: (width - videoWidth) / 2
    readonly property real _marginY: (height - videoHeight) / 2

    function _normalised(x, y) {
        return Qt.point(Math.min(Math.max((x - _marginX) / videoWidth, 0), 1),
                        Math.min(Math.max((y - _marginY) / videoHeight, 0), 1))
    }

    MouseArea {
        id: _mouse
        anchors.fill: parent
        enabled: root._enabled
        property point _start
        // Set when a release ended a drag that asked for a rectangle: the click that follows is not
        // a second request.
        property bool _rectAsked: false

        onPressed: (mouse) => {
            _start = Qt.point(mouse.x, mouse.y)
            _rectAsked = false
        }
        onPositionChanged: (mouse) => {
            if (root.camera && root.camera.supportsTrackingRect) {
                _dragRect.visible = true
                _dragRect.x = Math.min(_start.x, mouse.x)
                _dragRect.y = Math.min(_start.y, mouse.y)
                _dragRect.width = Math.abs(mouse.x - _start.x)
                _dragRect.height = Math.abs(mouse.y - _start.y)
            }
        }
        onReleased: (mouse) => {
            if (!_dragRect.visible) {
                return
            }
            _dragRect.visible = false
            const a = root._normalised(Math.min(_start.x, mouse.x), Math.min(_start.y, mouse.y))
            const b = root._normalised(Math.max(_start.x, mouse.x), Math.max(_start.y, mouse.y))
            if (b.x - a.x < 0.01 || b.y - a.y < 0.01) {
                return
            }
            _rectAsked = true
            root.camera.startTrackingRect(Qt.rect(a.x, a.y, b.x - a.x, b.y - a.y))
        }
        onClicked: (mouse) => {
            if (_rectAsked || !root.camera || !root.camera.supportsTrackingPoint || root.videoWidth <= 0 || root.videoHeight <= 0) {
                return
            }
            root.camera.startTrackingPoint(root._normalised(mouse.x, mouse.y), Math.min(20 / root.videoWidth, 1.0))
        }
    }

    Rectangle {
        id: _dragRect
        visible: false
        color: Qt.rgba(0, 1, 0, 0.25)
        border.color: "green"
        border.width: 1
    }

    Rectangle {
        readonly property bool _shown: root.camera && root.camera.trackingEnabled && root.camera.trackingImageIsActive
        readonly property bool _point: root.camera ? root.camera.trackingImageIsPoint : false
        visible: _shown
        color: "transparent"
        border.color: "red"
        border.width: 5
        radius: _point ? width / 2 : 5
        x: root._marginX + (_point ? (root.camera.trackingImagePoint.x * root.videoWidth - width / 2)
                                   : (root.camera ? root.camera.trackingImageRect.x * root.videoWidth : 0))
        y: root._marginY + (_point ? (root.camera.trackingImagePoint.y * root.videoHeight - height / 2)
                                   : (root.camera ? root.camera.trackingImageRect.y * root.videoHeight : 0))
        width: _point ? 2 * root.camera.trackingImageRadius * root.videoWidth
                      : (root.camera ? root.camera.trackingImageRect.width * root.videoWidth : 0)
        height: _point ? width : (root.camera ? root.camera.trackingImageRect.height * root.videoHeight : 0)
    }
}
