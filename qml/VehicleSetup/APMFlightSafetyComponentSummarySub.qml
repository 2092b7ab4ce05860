import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The submarine's flight-safety tile: the arming checks only.
ColumnLayout {
    spacing: 0

    FactPanelController { id: _controller }

    readonly property var _armingCheck: _controller.parameterExists(-1, "ARMING_CHECK") ? _controller.getParameterFact(-1, "ARMING_CHECK", false) : null
    readonly property var _armingSkip: _controller.parameterExists(-1, "ARMING_SKIPCHK") ? _controller.getParameterFact(-1, "ARMING_SKIPCHK", false) : null

    VehicleSummaryRow {
        labelText: qsTr("Arming Checks:")
        valueText: _armingCheck ? ((_armingCheck.rawValue & 1) ? qsTr("Enabled") : qsTr("Some disabled"))
                                : (_armingSkip && _armingSkip.rawValue !== 0 ? qsTr("Some disabled") : qsTr("Enabled"))
    }
}
