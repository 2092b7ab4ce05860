import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The NTRIP client: the caster, its connection state and what it delivers, what goes back up,
// and the other ways corrections reach the vehicles.
SettingsPage {
    id: root
    objectName: "settingsPage_NTRIPRTK"

    readonly property var _ntrip: Orbisk.settingsManager.ntripSettings
    readonly property var _sectionFacts: [
        null,
        [_ntrip.ntripServerHostAddress, _ntrip.ntripServerPort, _ntrip.ntripUsername, _ntrip.ntripPassword],
        null,
        [_ntrip.ntripGgaPositionSource, _ntrip.ntripGgaIntervalSec],
        [_ntrip.ntripWhitelist],
        [_ntrip.ntripUdpForwardEnabled, _ntrip.ntripUdpTargetAddress, _ntrip.ntripUdpTargetPort],
        [_ntrip.rtcmUdpInputEnabled, _ntrip.rtcmUdpInputPort, _ntrip.rtcmUdpValidate, _ntrip.rtcmUdpAllowedSender]
    ]

    function sectionVisible(index) {
        const facts = _sectionFacts[index]
        return facts === null || facts.some(fact => fact.userVisible)
    }

    function _heading(text) {
        return qsTranslate("NTRIP.SettingsUI.json", text)
    }

    NtripConnectionSettings {
        Layout.fillWidth: true
        visible: root.sectionShown(0)
    }

    NtripServerSettings {
        Layout.fillWidth: true
        visible: root.sectionShown(1) && root.sectionVisible(1)
    }

    NtripMountpointBrowser {
        Layout.fillWidth: true
        visible: root.sectionShown(2) && root._ntrip.ntripMountpoint.userVisible
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_NTRIPGga"
        Layout.fillWidth: true
        heading: root._heading("GGA Position Reporting")
        visible: root.sectionShown(3) && root.sectionVisible(3)
        SettingsFactRow { fact: root._ntrip.ntripGgaPositionSource; kind: "combo" }
        SettingsFactRow { fact: root._ntrip.ntripGgaIntervalSec; kind: "field" }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_NTRIPOptions"
        Layout.fillWidth: true
        heading: root._heading("Options")
        visible: root.sectionShown(4) && root.sectionVisible(4)
        SettingsFactRow { fact: root._ntrip.ntripWhitelist; kind: "field" }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_NTRIPUdpForward"
        Layout.fillWidth: true
        heading: root._heading("UDP Forwarding")
        visible: root.sectionShown(5) && root.sectionVisible(5)
        SettingsFactRow { fact: root._ntrip.ntripUdpForwardEnabled }
        SettingsFactRow { fact: root._ntrip.ntripUdpTargetAddress; kind: "field"; controlEnabled: root._ntrip.ntripUdpForwardEnabled.rawValue }
        SettingsFactRow { fact: root._ntrip.ntripUdpTargetPort; kind: "field"; controlEnabled: root._ntrip.ntripUdpForwardEnabled.rawValue }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_RTCMUdpInput"
        Layout.fillWidth: true
        heading: root._heading("UDP RTCM Input")
        visible: root.sectionShown(6) && root.sectionVisible(6)
        SettingsFactRow { fact: root._ntrip.rtcmUdpInputEnabled }
        SettingsFactRow { fact: root._ntrip.rtcmUdpInputPort; kind: "field"; controlEnabled: root._ntrip.rtcmUdpInputEnabled.rawValue }
        SettingsFactRow { fact: root._ntrip.rtcmUdpValidate; controlEnabled: root._ntrip.rtcmUdpInputEnabled.rawValue }
        SettingsFactRow { fact: root._ntrip.rtcmUdpAllowedSender; kind: "field"; controlEnabled: root._ntrip.rtcmUdpInputEnabled.rawValue }
        OBKLabel {
            objectName: "rtcmAnySenderWarning"
            Layout.fillWidth: true
            visible: root._ntrip.rtcmUdpAllowedSender.rawValue === ""
            text: qsTr("Any computer on the network can send corrections to the vehicles.")
            color: "orange"
            wrapMode: Text.WordWrap
            font.pointSize: ScreenTools.smallFontPointSize
        }
    }
}
