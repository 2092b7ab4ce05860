import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The WiFi bridge's tile; passwords show only whether they are set.
ColumnLayout {
    spacing: 0

    ESP8266ComponentController { id: _controller }

    function _fact(name) {
        return _controller.getParameterFact(_controller.componentID, name, true)
    }
    readonly property var _mode: _controller.parameterExists(_controller.componentID, "WIFI_MODE")
                                 ? _controller.getParameterFact(_controller.componentID, "WIFI_MODE", false) : null
    readonly property bool _apMode: !_mode || _mode.rawValue === 0
    readonly property var _channel: _fact("WIFI_CHANNEL")
    readonly property var _baud: _fact("UART_BAUDRATE")

    Component.onCompleted: {
        _fact("DEBUG_ENABLED")
        _fact("WIFI_UDP_HPORT")
        _fact("WIFI_UDP_CPORT")
    }

    VehicleSummaryRow { objectName: "esp8266Summary_version"; labelText: qsTr("Firmware Version"); valueText: _controller.version }
    VehicleSummaryRow { labelText: qsTr("WiFi Mode"); valueText: _apMode ? qsTr("AP Mode") : qsTr("Station Mode") }
    VehicleSummaryRow { visible: _apMode; labelText: qsTr("WiFi Channel"); valueText: _channel ? _channel.valueString : "" }
    VehicleSummaryRow { objectName: "esp8266Summary_ssid"; labelText: qsTr("WiFi AP SSID"); valueText: _controller.wifiSSID }
    VehicleSummaryRow {
        objectName: "esp8266Summary_password"
        labelText: qsTr("WiFi AP Password")
        valueText: _controller.wifiPassword !== "" ? qsTr("set") : qsTr("not set")
    }
    VehicleSummaryRow { labelText: qsTr("UART Baud Rate"); valueText: _baud ? _baud.valueString : "" }
}
