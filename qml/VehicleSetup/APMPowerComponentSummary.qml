import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The power page's tile: monitor and capacity of each enabled battery.
ColumnLayout {
    spacing: 0

    FactPanelController { id: _controller }

    function _fact(name) {
        return _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name, false) : null
    }

    readonly property var _batteries: {
        const list = []
        for (let i = 0; i < 16; i++) {
            const prefix = "BATT" + (i === 0 ? "" : i <= 8 ? String(i + 1) : String.fromCharCode(56 + i)) + "_"
            if (!_controller.parameterExists(-1, prefix + "MONITOR")) {
                break
            }
            list.push({ prefix: prefix, label: i <= 8 ? String(i + 1) : String.fromCharCode(56 + i) })
        }
        return list
    }

    readonly property bool _anyEnabled: {
        for (const battery of _batteries) {
            const monitor = _fact(battery.prefix + "MONITOR")
            if (monitor && monitor.rawValue !== 0) {
                return true
            }
        }
        return false
    }

    // With every monitor off the tile said nothing at all.
    VehicleSummaryRow {
        objectName: "powerSummary_noBattery"
        visible: !_anyEnabled
        labelText: qsTr("Battery monitor")
        valueText: qsTr("Disabled")
    }

    Repeater {
        model: _batteries

        ColumnLayout {
            required property var modelData
            readonly property var _monitor: _fact(modelData.prefix + "MONITOR")
            readonly property var _capacity: _fact(modelData.prefix + "CAPACITY")
            visible: !!_monitor && _monitor.rawValue !== 0
            spacing: 0

            VehicleSummaryRow {
                labelText: qsTr("Batt%1 monitor").arg(modelData.label)
                valueText: _monitor ? _monitor.enumStringValue : ""
            }
            VehicleSummaryRow {
                visible: !!_capacity
                labelText: qsTr("Batt%1 capacity").arg(modelData.label)
                valueText: _capacity ? _capacity.valueString + " " + _capacity.units : ""
            }
        }
    }
}
