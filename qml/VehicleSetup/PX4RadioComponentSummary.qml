import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// PX4's radio tile: the channel of each stick function and of the extra switches.
ColumnLayout {
    spacing: 0

    FactPanelController { id: _controller }

    function _fact(name) {
        return _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name, false) : null
    }
    function _channel(name, zeroText) {
        const fact = _fact(name)
        return !fact ? "" : fact.rawValue === 0 ? zeroText : fact.valueString
    }

    readonly property bool _multiRotor: !!_controller.vehicle && _controller.vehicle.multiRotor

    VehicleSummaryRow { labelText: qsTr("Roll"); valueText: _channel("RC_MAP_ROLL", qsTr("Setup required")) }
    VehicleSummaryRow { labelText: qsTr("Pitch"); valueText: _channel("RC_MAP_PITCH", qsTr("Setup required")) }
    VehicleSummaryRow { labelText: qsTr("Yaw"); valueText: _channel("RC_MAP_YAW", qsTr("Setup required")) }
    VehicleSummaryRow { labelText: qsTr("Throttle"); valueText: _channel("RC_MAP_THROTTLE", qsTr("Setup required")) }
    VehicleSummaryRow { visible: !_multiRotor; labelText: qsTr("Flaps"); valueText: _channel("RC_MAP_FLAPS", qsTr("Disabled")) }
    VehicleSummaryRow { labelText: qsTr("Aux1"); valueText: _channel("RC_MAP_AUX1", qsTr("Disabled")) }
    VehicleSummaryRow { labelText: qsTr("Aux2"); valueText: _channel("RC_MAP_AUX2", qsTr("Disabled")) }
}
