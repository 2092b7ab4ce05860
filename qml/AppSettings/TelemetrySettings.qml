import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

SettingsPage {
    id: root
    objectName: "settingsPage_Telemetry"

    readonly property var _mavlink: Orbisk.settingsManager.mavlinkSettings
    readonly property var _rates: Orbisk.settingsManager.apmMavlinkStreamRateSettings
    readonly property var _rateFacts: [_rates.streamRateRawSensors, _rates.streamRateExtendedStatus, _rates.streamRateRCChannels,
                                       _rates.streamRatePosition, _rates.streamRateExtra1, _rates.streamRateExtra2,
                                       _rates.streamRateExtra3]
    readonly property var _sectionFacts: [
        [_mavlink.gcsMavlinkSystemID, _mavlink.sendGCSHeartbeat, _mavlink.noInitialDownloadWhenFlying],
        [_mavlink.forwardMavlink, _mavlink.forwardMavlinkHostName],
        [_mavlink.telemetrySave, _mavlink.telemetrySaveNotArmed, _mavlink.saveCsvTelemetry],
        [_mavlink.apmStartMavlinkStreams].concat(_rateFacts),
        null,
        null
    ]

    function sectionVisible(index) {
        const facts = _sectionFacts[index]
        return facts === null || facts.some(fact => fact.userVisible)
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_GroundStation"
        Layout.fillWidth: true
        heading: qsTranslate("Telemetry.SettingsUI.json", "Ground Station")
        visible: root.sectionShown(0) && root.sectionVisible(0)

        SettingsFactRow { fact: root._mavlink.gcsMavlinkSystemID; kind: "field" }
        SettingsFactRow { fact: root._mavlink.sendGCSHeartbeat }
        SettingsFactRow { fact: root._mavlink.noInitialDownloadWhenFlying }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_MAVLinkForwarding"
        Layout.fillWidth: true
        heading: qsTranslate("Telemetry.SettingsUI.json", "MAVLink Forwarding")
        visible: root.sectionShown(1) && root.sectionVisible(1)

        SettingsFactRow { fact: root._mavlink.forwardMavlink }
        SettingsFactRow {
            fact: root._mavlink.forwardMavlinkHostName
            kind: "field"
            textFieldPreferredWidth: ScreenTools.defaultFontPixelWidth * 30
            controlEnabled: root._mavlink.forwardMavlink.rawValue
        }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_Logging"
        Layout.fillWidth: true
        heading: qsTranslate("Telemetry.SettingsUI.json", "Logging")
        visible: root.sectionShown(2) && root.sectionVisible(2)

        SettingsFactRow { fact: root._mavlink.telemetrySave }
        SettingsFactRow { fact: root._mavlink.telemetrySaveNotArmed }
        SettingsFactRow { fact: root._mavlink.saveCsvTelemetry }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_StreamRatesArduPilotOnly"
        Layout.fillWidth: true
        heading: qsTranslate("Telemetry.SettingsUI.json", "Stream Rates (ArduPilot Only)")
        visible: root.sectionShown(3) && root.sectionVisible(3)

        SettingsFactRow { fact: root._mavlink.apmStartMavlinkStreams }
        Repeater {
            model: root._rateFacts
            SettingsFactRow { required property var modelData; fact: modelData; kind: "combo" }
        }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_SigningKey"
        Layout.fillWidth: true
        heading: qsTranslate("Telemetry.SettingsUI.json", "Signing Key")
        visible: root.sectionShown(4)

        SigningKeyManager { Layout.fillWidth: true }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_LinkStatus"
        Layout.fillWidth: true
        heading: qsTranslate("Telemetry.SettingsUI.json", "Link Status")
        visible: root.sectionShown(5)

        MavlinkLinkStatus { Layout.fillWidth: true }
    }
}
