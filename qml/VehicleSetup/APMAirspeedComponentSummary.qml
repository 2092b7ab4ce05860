import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The airspeed page's tile.
ColumnLayout {
    spacing: 0

    FactPanelController { id: _controller }

    function _fact(name) {
        return _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name, false) : null
    }
    function _text(fact) {
        return fact ? fact.enumOrValueString : qsTr("N/A")
    }

    readonly property var _type: _fact("ARSPD_TYPE")
    readonly property bool _enabled: !!_type && _type.rawValue !== 0
    readonly property var _cruise: _fact("AIRSPEED_CRUISE")

    VehicleSummaryRow { objectName: "airspeedSummary_type"; labelText: qsTr("Sensor type"); valueText: _text(_type) }
    VehicleSummaryRow { visible: _enabled; labelText: qsTr("Use airspeed"); valueText: _text(_fact("ARSPD_USE")) }
    VehicleSummaryRow { visible: !!_fact("ARSPD2_TYPE"); labelText: qsTr("Sensor 2 type"); valueText: _text(_fact("ARSPD2_TYPE")) }
    VehicleSummaryRow {
        visible: _enabled && !!_cruise
        labelText: qsTr("Cruise airspeed")
        valueText: _cruise ? _cruise.valueString + " " + _cruise.units : ""
    }
}
