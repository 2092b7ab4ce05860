import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The active vehicle's MAVLink traffic and signing state, as the "Link Status" section shows it.
ColumnLayout {
    id: root
    objectName: "mavlinkLinkStatus"
    spacing: ScreenTools.defaultFontPixelHeight / 4

    readonly property var vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null
    readonly property var _status: vehicle && vehicle.signingController ? vehicle.signingController.signingStatus : null
    readonly property bool _signing: _status ? _status.enabled : false
    readonly property string _notConnected: qsTr("Not Connected")

    readonly property var _rows: [
        { key: "sent", caption: qsTr("Total messages sent"), value: vehicle ? String(vehicle.mavlinkSentCount) : _notConnected },
        { key: "received", caption: qsTr("Total messages received"), value: vehicle ? String(vehicle.mavlinkReceivedCount) : _notConnected },
        { key: "lost", caption: qsTr("Total message loss"), value: vehicle ? String(vehicle.mavlinkLossCount) : _notConnected },
        { key: "lossRate", caption: qsTr("Loss rate"), value: vehicle ? vehicle.mavlinkLossPercent.toFixed(0) + "%" : _notConnected },
        { key: "signing", caption: qsTr("Signing"), value: _status ? _status.statusText : _notConnected },
        { key: "signingKey", caption: qsTr("Signing key"), shown: _signing,
          value: _status && _status.keyName !== "" ? _status.keyName : qsTr("None") },
        { key: "signingStreams", caption: qsTr("Signing streams"), shown: _signing, value: _status ? String(_status.streamCount) : "" }
    ]

    OBKLabel {
        text: qsTr("Link Status (Current Vehicle)")
        font.bold: true
    }

    GridLayout {
        columns: 2
        columnSpacing: ScreenTools.defaultFontPixelWidth * 2
        rowSpacing: 2

        Repeater {
            model: root._rows.length * 2

            OBKLabel {
                readonly property var _row: root._rows[Math.floor(index / 2)]
                objectName: index % 2 === 1 ? "linkStatus_" + _row.key : ""
                visible: _row.shown === undefined || _row.shown
                text: index % 2 === 0 ? _row.caption : _row.value
            }
        }
    }
}
