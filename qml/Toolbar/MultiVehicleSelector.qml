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

    onClicked: _menu.popup(control, 0, control.height)

    OBKColoredImage {
        Layout.alignment: Qt.AlignVCenter
        Layout.preferredHeight: ScreenTools.defaultFontPixelHeight
        Layout.preferredWidth: Layout.preferredHeight
        source: "/res/chevron-down.svg"
        color: control.valueColor
    }

    OBKMenu {
        id: _menu
        objectName: "multiVehicleMenu"

        Instantiator {
            model: control._vehicles

            OBKMenuItem {
                required property var object
                objectName: "selectVehicle_" + object.id
                text: qsTr("Vehicle %1").arg(object.id)
                checkable: true
                checked: object === control._active
                onTriggered: control._manager.activeVehicle = object
            }

            onObjectAdded: (index, item) => _menu.insertItem(index, item)
            onObjectRemoved: (index, item) => _menu.removeItem(item)
        }
    }
}
