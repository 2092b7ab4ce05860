import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

// The vehicle's flight mode; a click offers the vehicle's modes.
OBKLabel {
    id: control

    property var currentVehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null
    property real mouseAreaLeftMargin: 0

    text: currentVehicle ? currentVehicle.flightMode : qsTr("N/A")

    function _rebuildMenu() {
        while (_menu.count > 0) {
            _menu.takeItem(0).destroy()
        }
        const modes = currentVehicle ? currentVehicle.flightModes : []
        for (const mode of modes) {
            const item = _itemComponent.createObject(control, { text: mode })
            _menu.addItem(item)
        }
    }

    Component.onCompleted: _rebuildMenu()
    onCurrentVehicleChanged: _rebuildMenu()

    Connections {
        target: control.currentVehicle
        function onFlightModesChanged() { control._rebuildMenu() }
    }

    Component {
        id: _itemComponent
        OBKMenuItem {
            onTriggered: control.currentVehicle.flightMode = text
        }
    }

    OBKMenu {
        id: _menu
        objectName: "flightModeMenu"
    }

    MouseArea {
        anchors.fill: parent
        anchors.leftMargin: control.mouseAreaLeftMargin
        visible: !!control.currentVehicle && control.currentVehicle.flightModeSetAvailable
        onClicked: _menu.popup((control.width - _menu.width) / 2, control.height)
    }
}
