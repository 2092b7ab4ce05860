import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The airframe page's tile: system id, airframe and firmware.
ColumnLayout {
    spacing: 0

    AirframeComponentController { id: _controller }

    readonly property var _vehicle: _controller.vehicle
    readonly property var _sysId: _controller.parameterExists(-1, "MAV_SYS_ID") ? _controller.getParameterFact(-1, "MAV_SYS_ID", false) : null
    readonly property var _autostart: _controller.parameterExists(-1, "SYS_AUTOSTART") ? _controller.getParameterFact(-1, "SYS_AUTOSTART", false) : null
    readonly property bool _airframeSet: !!_autostart && _autostart.rawValue !== 0

    VehicleSummaryRow { labelText: qsTr("System ID"); valueText: _sysId ? _sysId.valueString : "" }
    VehicleSummaryRow {
        labelText: qsTr("Airframe type")
        valueText: _airframeSet ? _controller.currentAirframeType : qsTr("Setup required")
    }
    VehicleSummaryRow {
        labelText: qsTr("Vehicle")
        valueText: _airframeSet ? _controller.currentVehicleName : qsTr("Setup required")
    }
    VehicleSummaryRow {
        objectName: "px4AirframeSummary_firmwareVersion"
        labelText: qsTr("Firmware Version")
        valueText: !_vehicle || _vehicle.firmwareMajorVersion === -1 ? qsTr("Unknown")
                   : _vehicle.firmwareMajorVersion + "." + _vehicle.firmwareMinorVersion + "." + _vehicle.firmwarePatchVersion
                     + _vehicle.firmwareVersionTypeString
    }
    VehicleSummaryRow {
        visible: !!_vehicle && _vehicle.firmwareCustomMajorVersion !== -1
        labelText: qsTr("Custom Fw. Ver.")
        valueText: _vehicle ? _vehicle.firmwareCustomMajorVersion + "." + _vehicle.firmwareCustomMinorVersion + "."
                              + _vehicle.firmwareCustomPatchVersion : ""
    }
}
