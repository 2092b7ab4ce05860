import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

import "APMChannelAssign.js" as Channels

// The lights tile: the channel driving each light, from channels 5 to 14.
ColumnLayout {
    spacing: 0

    FactPanelController { id: _controller }

    function _text(func) {
        const channel = Channels.holding(_controller, "SERVO", "_FUNCTION", 5, 14, func)
        return channel === 0 ? qsTr("Disabled") : qsTr("Channel %1").arg(channel)
    }

    VehicleSummaryRow { objectName: "lightsSummary_output1"; labelText: qsTr("Lights Output 1"); valueText: _text(59) }
    VehicleSummaryRow { objectName: "lightsSummary_output2"; labelText: qsTr("Lights Output 2"); valueText: _text(60) }
}
