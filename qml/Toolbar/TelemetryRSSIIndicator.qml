import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Signal of the telemetry radios at both ends, shown once a radio reports (RADIO_STATUS).
ToolBarIndicator {
    id: control

    property var vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null

    readonly property var _radio: vehicle ? vehicle.radioStatus : null
    readonly property int _lrssi: _radio ? Number(_radio.lrssi.rawValue) || 0 : 0
    readonly property int _rrssi: _radio ? Number(_radio.rrssi.rawValue) || 0 : 0
    // The weaker end decides; dBm.
    readonly property int _weakest: Math.min(_lrssi, _rrssi)

    objectName: "telemetryRssiIndicator"
    visible: _lrssi !== 0 || _rrssi !== 0
    iconSource: "/qmlimages/TelemRSSI.svg"
    iconColor: _weakest < -90 ? _radioPalette.colorRed : (_weakest < -80 ? _radioPalette.colorOrange : _radioPalette.text)
    pageComponent: _pageComponent

    OBKPalette { id: _radioPalette }

    Component {
        id: _pageComponent

        ToolIndicatorPage {
            contentComponent: Component {
                SettingsGroupLayout {
                    heading: qsTr("Telemetry RSSI Status")

                    Repeater {
                        model: [
                            { label: qsTr("Local RSSI"), fact: "lrssi" },
                            { label: qsTr("Remote RSSI"), fact: "rrssi" },
                            { label: qsTr("Local Noise"), fact: "lNoise" },
                            { label: qsTr("Remote Noise"), fact: "rNoise" },
                            { label: qsTr("RX Errors"), fact: "rxErrors" },
                            { label: qsTr("Errors Fixed"), fact: "fixed" },
                            { label: qsTr("TX Buffer"), fact: "txBuffer" },
                        ]

                        VehicleSummaryRow {
                            required property var modelData
                            readonly property var _fact: control._radio ? control._radio[modelData.fact] : null
                            Layout.fillWidth: true
                            labelText: modelData.label
                            valueText: _fact ? _fact.valueString + (_fact.units !== "" ? " " + _fact.units : "") : ""
                        }
                    }
                }
            }
        }
    }
}
