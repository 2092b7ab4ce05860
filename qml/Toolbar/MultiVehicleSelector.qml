import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// With several vehicles connected: which one is active, and a menu to make another active.
ToolBarIndicator {
    id: control

    readonly property var _manager: Orbisk.multiVehicleManager
    readonly property var _vehicles: _manager ? _manager.vehicles : null
    readonly property var _active: _manager ? _manager.activeVehicle : null

    objectName: "multiVehicleSelector"
    visible: !!_vehicles && _vehicles.count > 1
    iconSource: "/qmlimages/Vehicles.svg"
    valueText: _active ? qsTr("Vehicle %1").arg(_active.id) : ""

    onClicked: _menu.open()

    OBKColoredImage {
        Layout.alignment: Qt.AlignVCenter
        Layout.preferredHeight: ScreenTools.defaultFontPixelHeight
        Layout.preferredWidth: Layout.preferredHeight
        source: "/res/chevron-down.svg"
        color: control.valueColor
    }

    // A link can carry 255 vehicles, far more than a window holds: the list keeps below the tool
    // bar and above the window's bottom, and scrolls with a bar that says so. It makes entries only
    // for the vehicles in sight.
    Popup {
        id: _menu
        objectName: "multiVehicleMenu"
        y: control.height
        width: ScreenTools.defaultFontPixelWidth * 24
        padding: 0
        topMargin: ScreenTools.toolbarHeight
        bottomMargin: ScreenTools.defaultFontPixelHeight

        contentItem: ListView {
            id: _list
            objectName: "multiVehicleMenuList"
            implicitHeight: contentHeight
            model: control._vehicles
            clip: true
            readonly property real _room: Window.window ? Window.window.height - _menu.topMargin - _menu.bottomMargin : 0
            interactive: contentHeight > _room
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                objectName: "multiVehicleMenuScrollBar"
                policy: _list.interactive ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }

            delegate: OBKMenuItem {
                required property var object
                width: ListView.view.width
                objectName: "selectVehicle_" + object.id
                text: qsTr("Vehicle %1").arg(object.id)
                checkable: true
                checked: object === control._active
                onTriggered: {
                    control._manager.activeVehicle = object
                    _menu.close()
                }
            }
        }
    }
}
