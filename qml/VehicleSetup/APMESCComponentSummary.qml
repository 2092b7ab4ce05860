import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The ESC page's tile: the output type and, for DShot, its ESC type and rate.
ColumnLayout {
    spacing: 0

    FactPanelController { id: _controller }

    function _fact(name) {
        return _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name, false) : null
    }

    readonly property bool _quadPlane: !_controller.parameterExists(-1, "MOT_PWM_TYPE") && _controller.parameterExists(-1, "Q_M_PWM_TYPE")
    readonly property var _pwmType: _fact(_quadPlane ? "Q_M_PWM_TYPE" : "MOT_PWM_TYPE")
    readonly property bool _dshot: !!_pwmType && _pwmType.rawValue >= 4
    readonly property var _escType: _fact("SERVO_DSHOT_ESC")
    readonly property var _rate: _fact("SERVO_DSHOT_RATE")

    VehicleSummaryRow {
        objectName: "escSummary_outputType"
        labelText: qsTr("Output type")
        // A plane without multirotor outputs has none to set: an empty tile said nothing.
        valueText: _pwmType ? _pwmType.enumStringValue : qsTr("Not available")
    }
    VehicleSummaryRow { visible: _dshot && !!_escType; labelText: qsTr("DShot ESC type"); valueText: _escType ? _escType.enumStringValue : "" }
    VehicleSummaryRow { visible: _dshot && !!_rate; labelText: qsTr("DShot output rate"); valueText: _rate ? _rate.enumStringValue : "" }
}
