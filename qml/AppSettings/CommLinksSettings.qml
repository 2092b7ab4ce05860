import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

SettingsPage {
    id: root
    objectName: "settingsPage_CommLinks"

    readonly property var _autoConnect: Orbisk.settingsManager.autoConnectSettings
    readonly property var _autoConnectFacts: [_autoConnect.autoConnectPixhawk, _autoConnect.autoConnectSiKRadio,
                                              _autoConnect.autoConnectLibrePilot, _autoConnect.autoConnectUDP,
                                              _autoConnect.autoConnectRTKGPS]

    function sectionVisible(index) {
        if (index === 1) {
            return _autoConnect.autoConnectNmeaPort.userVisible && _autoConnect.autoConnectNmeaBaud.userVisible
        }
        if (index === 2) {
            return _autoConnectFacts.some(fact => fact.userVisible)
        }
        return true
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_LinkManagement"
        Layout.fillWidth: true
        heading: qsTranslate("CommLinks.SettingsUI.json", "Link Management")
        visible: root.sectionShown(0)

        LinkConfigurationManager { Layout.fillWidth: true }
    }

    NmeaGpsSettings {
        Layout.fillWidth: true
        visible: root.sectionShown(1) && root.sectionVisible(1)
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_AutoConnect"
        Layout.fillWidth: true
        heading: qsTranslate("CommLinks.SettingsUI.json", "AutoConnect")
        visible: root.sectionShown(2) && root.sectionVisible(2)

        Repeater {
            model: root._autoConnectFacts
            SettingsFactRow { required property var modelData; fact: modelData }
        }
        SettingsFactRow {
            fact: root._autoConnect.udpListenPort
            kind: "field"
            condition: root._autoConnect.autoConnectUDP.rawValue
        }
        SettingsFactRow {
            fact: root._autoConnect.udpTargetHostIP
            kind: "field"
            textFieldPreferredWidth: ScreenTools.defaultFontPixelWidth * 20
            condition: root._autoConnect.autoConnectUDP.rawValue
        }
        SettingsFactRow {
            fact: root._autoConnect.udpTargetHostPort
            kind: "field"
            condition: root._autoConnect.autoConnectUDP.rawValue
        }
    }
}
