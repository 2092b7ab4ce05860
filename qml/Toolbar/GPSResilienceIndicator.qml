import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Jamming, spoofing and authentication of the vehicle's receivers, shown once a receiver
// reports them: the worst state of all its receivers.
ToolBarIndicator {
    id: control

    property var vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null

    readonly property var _aggregate: vehicle ? vehicle.gpsAggregate : null
    readonly property int _jamming: _aggregate ? Number(_aggregate.jammingState.rawValue) : 0
    readonly property int _spoofing: _aggregate ? Number(_aggregate.spoofingState.rawValue) : 0
    readonly property int _authentication: _aggregate ? Number(_aggregate.authenticationState.rawValue) : 0
    // 0 is "unknown" and 255 "no receiver reports": nothing to show for either.
    readonly property bool _reported: (_jamming > 0 && _jamming < 255) || (_spoofing > 0 && _spoofing < 255)
                                      || (_authentication > 0 && _authentication < 255)
    // Jamming and spoofing: 2 mitigated, 3 ongoing; authentication: 2 error.
    readonly property int _worst: Math.max(_jamming < 255 ? _jamming : 0, _spoofing < 255 ? _spoofing : 0,
                                           _authentication === 2 ? 3 : 0)

    objectName: "gpsResilienceIndicator"
    visible: !!_aggregate && _reported && !_aggregate.isStale.rawValue
    iconSource: "/qmlimages/GpsShield.svg"
    iconColor: _worst >= 3 ? _resiliencePalette.colorRed : (_worst === 2 ? _resiliencePalette.colorOrange
                                                                            : _resiliencePalette.colorGreen)
    pageComponent: _pageComponent

    OBKPalette { id: _resiliencePalette }

    Component {
        id: _pageComponent

        ToolIndicatorPage {
            contentComponent: Component {
                SettingsGroupLayout {
                    heading: qsTr("GPS Resilience")

                    VehicleSummaryRow {
                        objectName: "gpsJamming"
                        Layout.fillWidth: true
                        labelText: qsTr("Jamming")
                        valueText: control._aggregate ? control._aggregate.jammingState.enumStringValue : ""
                    }
                    VehicleSummaryRow {
                        objectName: "gpsSpoofing"
                        Layout.fillWidth: true
                        labelText: qsTr("Spoofing")
                        valueText: control._aggregate ? control._aggregate.spoofingState.enumStringValue : ""
                    }
                    VehicleSummaryRow {
                        Layout.fillWidth: true
                        labelText: qsTr("Authentication")
                        valueText: control._aggregate ? control._aggregate.authenticationState.enumStringValue : ""
                    }
                }
            }
        }
    }
}
