import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The submarine frame page's tile.
ColumnLayout {
    spacing: 0

    FactPanelController { id: _controller }

    readonly property var _config: _controller.parameterExists(-1, "FRAME_CONFIG") ? _controller.getParameterFact(-1, "FRAME_CONFIG") : null
    readonly property var _vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null
    readonly property var _names: [qsTr("BlueROV1"), qsTr("Vectored/BlueROV2"), qsTr("Vectored 6DOF"), qsTr("Vectored 6DOF 90Degree"),
                                   qsTr("SimpleROV-3"), qsTr("SimpleROV-4"), qsTr("SimpleROV-5"), qsTr("Custom")]

    VehicleSummaryRow {
        objectName: "subFrameSummary_type"
        labelText: qsTr("Frame Type")
        valueText: {
            const value = _config ? _config.rawValue : -1
            return value >= 0 && value < _names.length ? _names[value] : qsTr("Unknown")
        }
    }
    VehicleSummaryRow {
        labelText: qsTr("Firmware Version")
        valueText: !_vehicle || _vehicle.firmwareMajorVersion === -1
                   ? qsTr("Unknown")
                   : _vehicle.firmwareMajorVersion + "." + _vehicle.firmwareMinorVersion + "." + _vehicle.firmwarePatchVersion
                     + " " + _vehicle.firmwareVersionTypeString
    }
    VehicleSummaryRow {
        labelText: qsTr("Git Revision")
        valueText: _vehicle && _vehicle.gitHash !== "" ? _vehicle.gitHash : qsTr("Unknown")
    }
}
