import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The frame page's tile.
ColumnLayout {
    spacing: 0

    FactPanelController { id: _controller }

    readonly property var _class: _controller.parameterExists(-1, "FRAME_CLASS") ? _controller.getParameterFact(-1, "FRAME_CLASS") : null
    readonly property var _type: _controller.parameterExists(-1, "FRAME_TYPE") ? _controller.getParameterFact(-1, "FRAME_TYPE") : null

    VehicleSummaryRow { labelText: qsTr("Frame Class"); valueText: _class ? _class.enumStringValue : "" }
    readonly property var _vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null

    VehicleSummaryRow { visible: !!_type; labelText: qsTr("Frame Type"); valueText: _type ? _type.enumStringValue : "" }
    VehicleSummaryRow {
        objectName: "airframeSummary_firmware"
        labelText: qsTr("Firmware Version")
        valueText: !_vehicle || _vehicle.firmwareMajorVersion === -1
                   ? qsTr("Unknown")
                   : _vehicle.firmwareMajorVersion + "." + _vehicle.firmwareMinorVersion + "." + _vehicle.firmwarePatchVersion
                     + _vehicle.firmwareVersionTypeString
    }
}
