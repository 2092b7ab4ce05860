import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk.Controls

// The Analyze view: a button per page of the core plug-in, and the chosen page beside them.
// Pages that need a vehicle wait until one is connected; a page may move to a window of its own.
Item {
    id: root
    objectName: "analyzeView"

    readonly property var pages: Orbisk.corePlugin.analyzePages
    readonly property var _activeVehicle: Orbisk.multiVehicleManager.activeVehicle
    readonly property bool _vehicleConnected: !!_activeVehicle && _activeVehicle !== Orbisk.multiVehicleManager.offlineEditingVehicle
    property int currentIndex: -1
    property string title: ""
    property var _page: null
    readonly property var _current: currentIndex >= 0 ? pages[currentIndex] : null
    readonly property bool _waitingForVehicle: !!_current && _current.requiresVehicle && !_vehicleConnected

    function showPage(index) {
        const info = pages[index]
        if (!info) {
            return
        }
        currentIndex = index
        title = info.title
        _updatePanel()
    }

    function _unload() {
        mainWindow.destroyInPanelAnalyzePage()
        _page = null
    }

    function _updatePanel() {
        if (!_current || _waitingForVehicle) {
            _unload()
            return
        }
        _page = mainWindow.createAnalyzePage(_current.url)
        if (_page) {
            _page.parent = pageArea
            _page.anchors.fill = pageArea
            if (_page.popout !== undefined) {
                _page.popout.connect(_popout)
            }
        }
    }

    // The page moves to a window of its own; a fresh one takes its place here.
    function _popout() {
        const page = _page
        const info = _current
        if (!page || !info) {
            return
        }
        _page = null
        mainWindow.analyzePageMovedToPopup()
        page.visible = false
        mainWindow.createWindowedAnalyzePage(title, info.url, info.requiresVehicle, page)
        page.visible = true
        _updatePanel()
    }

    Component.onCompleted: if (pages.length > 0) { showPage(0) }
    Component.onDestruction: mainWindow.destroyInPanelAnalyzePage()

    // Only pages that need a vehicle are rebuilt: a log open in the viewer stays when one connects.
    on_ActiveVehicleChanged: {
        if (!_current || !_current.requiresVehicle) {
            return
        }
        _unload()
        // The bindings that follow the vehicle settle first; the panel shows the text meanwhile.
        reloadTimer.restart()
    }

    // The page is rebuilt for the new vehicle once the change has settled.
    Timer {
        id: reloadTimer
        interval: 0
        onTriggered: root._updatePanel()
    }

    // Clicks stop here: the map lies beneath the view.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => { wheel.accepted = true }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillHeight: true
            // Its buttons fill it; it must not take the page's room, but is as wide as its widest
            // button's icon and title (the title ran past the edge).
            Layout.fillWidth: false
            Layout.preferredWidth: Math.max(ScreenTools.defaultFontPixelWidth * 22, implicitWidth)
            Layout.maximumWidth: Layout.preferredWidth
            Layout.margins: ScreenTools.defaultFontPixelWidth / 2
            spacing: ScreenTools.defaultFontPixelHeight / 2

            Repeater {
                model: root.pages

                SettingsButton {
                    objectName: "analyzePageButton_" + index
                    Layout.fillWidth: true
                    text: modelData.title
                    icon.source: modelData.icon
                    autoExclusive: false
                    checked: root.currentIndex === index
                    // A click toggles a checkable button and drops the binding: a second click on
                    // the page shown left no button checked.
                    onClicked: {
                        checked = Qt.binding(() => root.currentIndex === index)
                        root.showPage(index)
                    }
                }
            }

            Item { Layout.fillHeight: true }
        }

        Item {
            id: pageArea
            objectName: "analyzePageArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            OBKLabel {
                objectName: "analyzeRequiresVehicle"
                anchors.centerIn: parent
                visible: root._waitingForVehicle
                text: qsTr("Requires a connected vehicle")
            }

            OBKLabel {
                anchors.centerIn: parent
                visible: !root._page && !root._waitingForVehicle && root.currentIndex >= 0
                text: qsTr("This page is not available yet")
            }
        }
    }
}
