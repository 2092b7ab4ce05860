import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// Where the ground station's own position comes from when an NMEA receiver supplies it:
// nowhere, a UDP port, or a serial port at a chosen rate.
SettingsGroupLayout {
    id: root
    objectName: "settingsGroup_NMEAGPS"
    heading: qsTranslate("CommLinks.SettingsUI.json", "NMEA GPS")
    visible: _autoConnect.autoConnectNmeaPort.userVisible && _autoConnect.autoConnectNmeaBaud.userVisible

    readonly property var _autoConnect: Orbisk.settingsManager.autoConnectSettings
    readonly property var _linkManager: Orbisk.linkManager
    readonly property var _ports: _linkManager.serialPorts
    readonly property var _baudRates: _linkManager.serialBaudRates
    readonly property string _udpPort: "UDP Port"
    readonly property string _disabled: "Disabled"
    readonly property var _devices: [qsTr("Disabled"), qsTr("UDP Port")].concat(
                                        _ports.length > 0 ? _ports : [qsTr("Serial <none available>")])
    readonly property string _storedDevice: String(_autoConnect.autoConnectNmeaPort.rawValue)
    // "Disabled", or a port that is gone, shows as "Disabled".
    readonly property int _deviceIndex: _storedDevice === _udpPort ? 1 : (_ports.indexOf(_storedDevice) >= 0 ? _ports.indexOf(_storedDevice) + 2 : 0)
    readonly property string _storedBaud: String(_autoConnect.autoConnectNmeaBaud.rawValue)
    readonly property bool _customBaud: _baudRates.indexOf(_storedBaud) < 0

    RowLayout {
        Layout.fillWidth: true
        spacing: ScreenTools.defaultFontPixelWidth * 2
        OBKLabel { Layout.fillWidth: true; text: qsTr("Device") }
        OBKComboBox {
            objectName: "nmeaDeviceCombo"
            sizeToContents: true
            model: root._devices
            currentIndex: root._deviceIndex
            onActivated: (index) => {
                if (index === 0) {
                    root._autoConnect.autoConnectNmeaPort.rawValue = root._disabled
                } else if (index === 1) {
                    root._autoConnect.autoConnectNmeaPort.rawValue = root._udpPort
                } else if (root._ports.length > 0) {
                    root._autoConnect.autoConnectNmeaPort.rawValue = root._ports[index - 2]
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        visible: root._deviceIndex > 1
        spacing: ScreenTools.defaultFontPixelWidth * 2
        OBKLabel { Layout.fillWidth: true; text: qsTr("Baudrate") }
        OBKComboBox {
            id: _baudCombo
            objectName: "nmeaBaudCombo"
            model: root._baudRates.concat([qsTr("Custom")])
            currentIndex: root._customBaud ? root._baudRates.length : root._baudRates.indexOf(root._storedBaud)
            onActivated: (index) => {
                if (index < root._baudRates.length) {
                    root._autoConnect.autoConnectNmeaBaud.rawValue = parseInt(root._baudRates[index], 10)
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        visible: root._deviceIndex > 1 && _baudCombo.currentIndex === root._baudRates.length
        spacing: ScreenTools.defaultFontPixelWidth * 2
        OBKLabel { Layout.fillWidth: true; text: qsTr("Custom Baud Rate") }
        OBKTextField {
            objectName: "nmeaCustomBaudField"
            text: root._storedBaud
            validator: IntValidator { bottom: 1 }
            onEditingFinished: {
                if (acceptableInput) {
                    root._autoConnect.autoConnectNmeaBaud.rawValue = parseInt(text, 10)
                }
            }
        }
    }

    LabelledFactTextField {
        Layout.fillWidth: true
        visible: root._deviceIndex === 1
        label: qsTr("NMEA stream UDP port")
        fact: root._autoConnect.nmeaUdpPort
        textField.objectName: "nmeaUdpPortField"
    }

    LabelledFactTextField {
        Layout.fillWidth: true
        visible: root._deviceIndex === 1
        label: root._autoConnect.nmeaUdpAllowedSender.label
        fact: root._autoConnect.nmeaUdpAllowedSender
        textField.objectName: "nmeaUdpAllowedSenderField"
    }

    OBKLabel {
        objectName: "nmeaAnySenderWarning"
        Layout.fillWidth: true
        visible: root._deviceIndex === 1 && root._autoConnect.nmeaUdpAllowedSender.rawValue === ""
        text: qsTr("Any computer on the network can send the ground station's position.")
        color: "orange"
        wrapMode: Text.WordWrap
        font.pointSize: ScreenTools.smallFontPointSize
    }
}
