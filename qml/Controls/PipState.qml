import QtQuick

// Placed inside a view that a PipView shows (the map or the video); the state
// moves that view into the small frame, behind everything at full size, or
// into a window of its own.
Item {
    id: root

    property var pipView: null
    property bool isDark: true

    readonly property string initState: "init"
    readonly property string pipState: "pip"
    readonly property string fullState: "full"
    readonly property string windowState: "window"

    readonly property Item _view: parent

    signal windowAboutToOpen
    signal windowAboutToClose

    state: initState

    function _moveInto(newParent) {
        if (!_view || !newParent) {
            return
        }
        _view.parent = newParent
        _view.anchors.fill = newParent
    }

    onStateChanged: {
        if (!pipView) {
            return
        }
        if (state === pipState) {
            _moveInto(pipView._pipContentItem)
            _view.z = 0
        } else if (state === fullState) {
            _moveInto(pipView.parent)
            _view.z = pipView.z - 1
        } else if (state === windowState) {
            windowAboutToOpen()
            _moveInto(pipView._windowContentItem())
            pipView._showWindow()
        }
    }
}
