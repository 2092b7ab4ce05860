import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Satellites and fix of the vehicle's first GPS; its page gives the fix, dilution, course and
// the last position.
ToolBarIndicator {
    id: control

    property var vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null

    readonly property var _gps: vehicle ? vehicle.gps : null
    readonly property int _lock: _gps ? Number(_gps.lock.rawValue) || 0 : 0

    objectName: "gpsIndicator"
    visible: !!vehicle
    iconSource: "/qmlimages/Gps.svg"
    // 3 is a 3D fix; anything less cannot hold a position.
    iconColor: _lock >= 3 ? _gpsPalette.text : (_lock === 2 ? _gpsPalette.colorOrange : _gpsPalette.colorGrey)
    valueText: _gps && !isNaN(_gps.count.rawValue) ? _gps.count.valueString : ""
    pageComponent: _pageComponent

    OBKPalette { id: _gpsPalette }

    Component {
        id: _pageComponent

        ToolIndicatorPage {
            contentComponent: Component {
                SettingsGroupLayout {
                    objectName: "gpsPage"
                    heading: qsTr("Vehicle GPS Status")

                    VehicleSummaryRow {
                        objectName: "gpsSatellites"
                        Layout.fillWidth: true
                        labelText: qsTr("Satellites")
                        valueText: control._gps ? control._gps.count.valueString : qsTr("n/a")
                    }
                    VehicleSummaryRow {
                        objectName: "gpsLock"
                        Layout.fillWidth: true
                        labelText: qsTr("GPS Lock")
                        valueText: control._gps ? control._gps.lock.enumStringValue : qsTr("n/a")
                    }
                    VehicleSummaryRow {
                        objectName: "gpsHdop"
                        Layout.fillWidth: true
                        labelText: qsTr("HDOP")
                        valueText: control._gps ? control._gps.hdop.valueString : qsTr("--.--")
                    }
                    VehicleSummaryRow {
                        objectName: "gpsVdop"
                        Layout.fillWidth: true
                        labelText: qsTr("VDOP")
                        valueText: control._gps ? control._gps.vdop.valueString : qsTr("--.--")
                    }
                    VehicleSummaryRow {
                        Layout.fillWidth: true
                        labelText: qsTr("Course Over Ground")
                        valueText: control._gps ? control._gps.courseOverGround.valueString : qsTr("--.--")
                    }
                    VehicleSummaryRow {
                        Layout.fillWidth: true
                        labelText: qsTr("Last Position")
                        valueText: control._gps ? control._gps.lat.valueString + " " + control._gps.lon.valueString : ""
                    }
                }
            }
        }
    }
}
