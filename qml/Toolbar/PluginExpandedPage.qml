import QtQuick

import Orbisk
import Orbisk.Controls

// The firmware plug-in's expanded page of an indicator ("Battery", "FlightMode", "MainStatus"),
// empty where the plug-in gives none. ArduPilot's pages edit parameters through a fact panel
// controller; PX4's read the vehicle itself.
Loader {
    id: root

    property var vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null
    property string indicatorName

    readonly property string pageSource: vehicle ? vehicle.expandedToolbarIndicatorSource(indicatorName) : ""

    // Made with the page, so it serves the vehicle that is active now.
    FactPanelController { id: _controller }

    function _load() {
        if (pageSource === "") {
            setSource("")
        } else if (vehicle.apmFirmware) {
            setSource(pageSource, { controller: _controller })
        } else {
            setSource(pageSource, { vehicle: vehicle })
        }
    }

    onPageSourceChanged: _load()
    Component.onCompleted: _load()
}
