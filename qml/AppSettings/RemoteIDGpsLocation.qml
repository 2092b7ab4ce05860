import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// An NMEA receiver giving the ground station's position: a serial port with
// its baud rate, or a UDP port.
ColumnLayout {
    id: root

    property bool locationIsTakeoff: false
    readonly property var _auto: Orbisk.settingsManager.autoConnectSettings
    readonly property bool shown: !ScreenTools.isMobile && _auto.autoConnectNmeaPort.userVisible
                                  && _auto.autoConnectNmeaBaud.userVisible && !locationIsTakeoff
    readonly property string _udp: qsTr("UDP Port")
    readonly property var _ports: Orbisk.linkManager.serialPorts
    readonly property var _devices: [qsTr("Disabled"), _udp].concat(_ports.length > 0 ? _ports : [qsTr("Serial <none available>")])
    readonly property string _chosen: _auto.autoConnectNmeaPort.rawValue
    readonly property bool _serialChosen: _chosen !== "" && _chosen !== qsTr("Disabled") && _chosen !== _udp

    LabelledComboBox {
        objectName: "nmeaDeviceCombo"
        Layout.fillWidth: true
        label: qsTr("Device")
        model: root._devices
        Component.onCompleted: currentIndex = Math.max(0, root._devices.indexOf(root._chosen))
        onActivated: index => root._auto.autoConnectNmeaPort.rawValue = root._devices[index]
    }

    LabelledComboBox {
        objectName: "nmeaBaudCombo"
        Layout.fillWidth: true
        visible: root._serialChosen
        label: qsTr("Baudrate")
        model: Orbisk.linkManager.serialBaudRates
        Component.onCompleted: currentIndex = Math.max(0, model.indexOf(String(root._auto.autoConnectNmeaBaud.rawValue)))
        onActivated: index => root._auto.autoConnectNmeaBaud.rawValue = Number(model[index])
    }

    LabelledFactTextField {
        Layout.fillWidth: true
        visible: root._chosen === root._udp
        label: root._udp
        fact: root._auto.nmeaUdpPort
    }
}
