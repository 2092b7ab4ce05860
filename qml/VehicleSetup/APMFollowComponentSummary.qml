import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The follow tile: whether follow is on and the offsets it keeps.
ColumnLayout {
    spacing: 0

    FactPanelController { id: _controller }

    function _fact(name) {
        return _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name, false) : null
    }
    function _text(fact) {
        return !fact ? "" : fact.enumStrings.length > 0 ? fact.enumStringValue : fact.valueString + " " + fact.units
    }
    readonly property bool _hasSysid: !!_fact("FOLL_SYSID")

    VehicleSummaryRow { labelText: qsTr("Follow Enabled"); valueText: _text(_fact("FOLL_ENABLE")) }
    Repeater {
        model: _hasSysid ? [[qsTr("Follow System ID"), "FOLL_SYSID"], [qsTr("Max Distance"), "FOLL_DIST_MAX"],
                            [qsTr("Offset X"), "FOLL_OFS_X"], [qsTr("Offset Y"), "FOLL_OFS_Y"], [qsTr("Offset Z"), "FOLL_OFS_Z"],
                            [qsTr("Offset Type"), "FOLL_OFS_TYPE"], [qsTr("Altitude Type"), "FOLL_ALT_TYPE"],
                            [qsTr("Yaw Behavior"), "FOLL_YAW_BEHAVE"]] : []
        VehicleSummaryRow {
            required property var modelData
            visible: !!_fact(modelData[1])
            labelText: modelData[0]
            valueText: _text(_fact(modelData[1]))
        }
    }
}
