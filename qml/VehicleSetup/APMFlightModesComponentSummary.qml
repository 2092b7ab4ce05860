import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The flight-mode page's tile: the mode of each switch position.
ColumnLayout {
    spacing: 0

    FactPanelController { id: _controller }

    readonly property string _prefix: _controller.parameterExists(-1, "MODE1") ? "MODE" : "FLTMODE"

    Repeater {
        model: 6
        VehicleSummaryRow {
            required property int index
            readonly property var _fact: _controller.parameterExists(-1, _prefix + (index + 1))
                                         ? _controller.getParameterFact(-1, _prefix + (index + 1), false) : null
            labelText: qsTr("Flight Mode %1").arg(index + 1)
            valueText: _fact ? _fact.enumStringValue : ""
        }
    }
}
