import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk.Controls

// The Analyze view: a button per page of the core plug-in, and the chosen page beside them.
// Pages that need a vehicle wait until one is connected.
Item {
    id: root
    objectName: "analyzeView"

    readonly property var pages: Orbisk.corePlugin.analyzePages
    readonly property var _activeVehicle: Orbisk.multiVehicleManager.activeVehicle
    readonly property bool _vehicleConnected: !!_activeVehicle && _activeVehicle !== Orbisk.multiVehicleManager.offlineEditingVehicle
    property int currentIndex: -1
    property var _page: null

    function showPage(index) {
        const info = pages[index]
        if (!info || (info.requiresVehicle && !_vehicleConnected)) {
            return
        }
        currentIndex = index
        _page = mainWindow.createAnalyzePage(info.url)
        if (_page) {
            _page.parent = pageArea
            _page.anchors.fill = pageArea
        }
    }

    Component.onCompleted: showPage(0)
    Component.onDestruction: mainWindow.destroyInPanelAnalyzePage()

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillHeight: true
            // Its buttons fill it; it must not take the page's room.
            Layout.fillWidth: false
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 22
            Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 22
            Layout.margins: ScreenTools.defaultFontPixelWidth / 2
            spacing: ScreenTools.defaultFontPixelHeight / 2

            Repeater {
                model: root.pages

                OBKButton {
                    objectName: "analyzePageButton_" + index
                    Layout.fillWidth: true
                    text: modelData.title
                    checkable: true
                    checked: root.currentIndex === index
                    enabled: !modelData.requiresVehicle || root._vehicleConnected
                    onClicked: root.showPage(index)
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
                anchors.centerIn: parent
                visible: !root._page && root.currentIndex >= 0
                text: qsTr("This page is not available yet")
            }
        }
    }
}
