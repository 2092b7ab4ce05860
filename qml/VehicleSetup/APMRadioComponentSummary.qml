import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The radio page's tile: the channel of each stick function.
ColumnLayout {
    spacing: 0

    FactPanelController { id: _controller }

    function _channel(name) {
        const fact = _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name) : null
        return fact && fact.rawValue > 0 ? qsTr("Channel %1").arg(fact.rawValue) : qsTr("Setup required")
    }

    VehicleSummaryRow { labelText: qsTr("Roll"); valueText: _channel("RCMAP_ROLL") }
    VehicleSummaryRow { labelText: qsTr("Pitch"); valueText: _channel("RCMAP_PITCH") }
    VehicleSummaryRow { labelText: qsTr("Yaw"); valueText: _channel("RCMAP_YAW") }
    VehicleSummaryRow { labelText: qsTr("Throttle"); valueText: _channel("RCMAP_THROTTLE") }
}
