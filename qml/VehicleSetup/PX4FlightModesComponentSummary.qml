import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// PX4's flight-mode tile: the mode channel and the six mode slots.
ColumnLayout {
    spacing: 0

    FactPanelController { id: _controller }

    function _fact(name) {
        return _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name, false) : null
    }

    readonly property var _modeChannel: _fact("RC_MAP_FLTMODE")

    VehicleSummaryRow {
        labelText: qsTr("Mode switch")
        valueText: !_modeChannel ? "" : _modeChannel.rawValue === 0 ? qsTr("Setup required") : _modeChannel.enumStringValue
    }
    Repeater {
        model: 6
        VehicleSummaryRow {
            required property int index
            readonly property var _mode: _fact("COM_FLTMODE" + (index + 1))
            labelText: qsTr("Flight Mode %1 ").arg(index + 1)
            valueText: _mode ? _mode.enumStringValue : ""
        }
    }
}
