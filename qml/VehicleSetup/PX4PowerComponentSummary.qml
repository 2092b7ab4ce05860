import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// PX4's power tile: source, voltages and cells of each battery.
ColumnLayout {
    spacing: 0

    FactPanelController { id: _controller }

    function _fact(name) {
        return _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name, false) : null
    }
    function _text(fact, withUnits) {
        return !fact ? qsTr("N/A") : withUnits ? fact.valueString + " " + fact.units : fact.valueString
    }

    readonly property int _batteries: {
        let count = 0
        // Bounded: PX4 has at most a handful of battery instances.
        while (count < 16 && _controller.parameterExists(-1, "BAT" + (count + 1) + "_SOURCE")) {
            count++
        }
        return count
    }

    // A firmware built without battery parameters left the tile empty.
    VehicleSummaryRow {
        objectName: "powerSummary_noBattery"
        visible: _batteries === 0
        labelText: qsTr("Battery")
        valueText: qsTr("Not available")
    }

    Repeater {
        model: _batteries

        ColumnLayout {
            required property int index
            readonly property string _prefix: "BAT" + (index + 1) + "_"
            readonly property bool _one: _batteries === 1
            readonly property var _source: _fact(_prefix + "SOURCE")
            spacing: 0

            VehicleSummaryRow {
                labelText: _one ? qsTr("Battery Source") : qsTr("Battery %1 Source").arg(index + 1)
                valueText: _source ? _source.enumStringValue : qsTr("N/A")
            }
            VehicleSummaryRow {
                labelText: _one ? qsTr("Battery Full") : qsTr("Battery %1 Full").arg(index + 1)
                valueText: _text(_fact(_prefix + "V_CHARGED"), true)
            }
            VehicleSummaryRow {
                labelText: _one ? qsTr("Battery Empty") : qsTr("Battery %1 Empty").arg(index + 1)
                valueText: _text(_fact(_prefix + "V_EMPTY"), true)
            }
            VehicleSummaryRow {
                labelText: _one ? qsTr("Number of Cells") : qsTr("Battery %1 Number of Cells").arg(index + 1)
                valueText: _text(_fact(_prefix + "N_CELLS"), false)
            }
        }
    }
}
