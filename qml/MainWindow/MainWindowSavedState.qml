import QtQuick
import QtQuick.Window
import Qt.labs.settings

import Orbisk
import Orbisk.Controls

// Keeps the main window's place and size between runs in the settings
// category "MainWindowState".
Item {
    id: root

    required property var window

    readonly property var _options: Orbisk.corePlugin.options
    readonly property bool _saveEnabled: !ScreenTools.isMobile && !ScreenTools.isFakeMobile
                                         && _options.enableSaveMainWindowPosition
    property bool _restored: false

    Settings {
        id: settings
        category: "MainWindowState"
    }

    function _stored(key) {
        return Number(settings.value(key, 0))
    }

    // Only a visible state is brought back: a window stored while minimised or
    // hidden would otherwise start where the operator cannot see it.
    function _shownVisibility(visibility) {
        return (visibility === Window.Maximized || visibility === Window.FullScreen) ? visibility : Window.Windowed
    }

    function _applyDefaultSize() {
        const density = Screen.pixelDensity
        window.width = Math.min(250 * density, Screen.width)
        window.height = Math.min(150 * density, Screen.height)
        window.x = Screen.virtualX + (Screen.width - window.width) / 2
        window.y = Screen.virtualY + (Screen.height - window.height) / 2
    }

    // Sizes the window and then shows it.
    function restore() {
        let visibility = Window.Windowed
        if (ScreenTools.isFakeMobile) {
            window.width = ScreenTools.screenWidth
            window.height = ScreenTools.screenHeight
        } else if (ScreenTools.isMobile) {
            visibility = Window.FullScreen
        } else if (_options.enableSaveMainWindowPosition) {
            window.minimumWidth = Math.min(ScreenTools.defaultFontPixelWidth * 100, ScreenTools.screenWidth)
            window.minimumHeight = Math.min(ScreenTools.defaultFontPixelWidth * 50, ScreenTools.screenHeight)
            if (_stored("width") !== 0 && _stored("height") !== 0) {
                window.x = _stored("x")
                window.y = _stored("y")
                window.width = _stored("width")
                window.height = _stored("height")
                visibility = _shownVisibility(_stored("visibility"))
            } else {
                _applyDefaultSize()
            }
        } else {
            _applyDefaultSize()
        }
        window.visibility = visibility
        _restored = true
    }

    function _save() {
        const visibility = window.visibility
        if (visibility === Window.Windowed) {
            settings.setValue("x", Math.round(window.x))
            settings.setValue("y", Math.round(window.y))
            settings.setValue("width", Math.round(window.width))
            settings.setValue("height", Math.round(window.height))
            settings.setValue("visibility", visibility)
        } else if (visibility === Window.Maximized || visibility === Window.FullScreen) {
            // The windowed geometry stays for the next start.
            settings.setValue("visibility", visibility)
        }
    }

    Timer {
        id: saveTimer
        objectName: "mainWindowSaveTimer"
        interval: 500
        onTriggered: root._save()
    }

    Connections {
        target: root.window
        enabled: root._saveEnabled && root._restored
        function onXChanged() { saveTimer.restart() }
        function onYChanged() { saveTimer.restart() }
        function onWidthChanged() { saveTimer.restart() }
        function onHeightChanged() { saveTimer.restart() }
        function onVisibilityChanged() { saveTimer.restart() }
    }
}
