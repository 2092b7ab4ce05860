import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// Where nearby aircraft come from: an SBS-1 server reached over TCP.
SettingsPage {
    id: root
    objectName: "settingsPage_ADSBServer"

    readonly property var _adsb: Orbisk.settingsManager.adsbVehicleManagerSettings

    SettingsGroupLayout {
        objectName: "settingsGroup_ADSBServer"
        Layout.fillWidth: true
        heading: qsTr("ADSB Server")
        visible: root._adsb.adsbServerConnectEnabled.userVisible || root._adsb.adsbServerHostAddress.userVisible
                 || root._adsb.adsbServerPort.userVisible

        SettingsFactRow { fact: root._adsb.adsbServerConnectEnabled }
        SettingsFactRow { fact: root._adsb.adsbServerHostAddress; kind: "field"; textFieldPreferredWidth: ScreenTools.defaultFontPixelWidth * 30 }
        SettingsFactRow { fact: root._adsb.adsbServerPort; kind: "field"; textFieldPreferredWidth: ScreenTools.defaultFontPixelWidth * 30 }
    }
}
