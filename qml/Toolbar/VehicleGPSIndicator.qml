import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Satellites and fix of the vehicle's first GPS; its page gives the fix, dilution, course and
// the last position, and the RTK base station's progress and settings while one is connected.
ToolBarIndicator {
    id: control

    property var vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null

    readonly property var _gps: vehicle ? vehicle.gps : null
    readonly property int _lock: _gps ? Number(_gps.lock.rawValue) || 0 : 0
    readonly property var _gpsRtk: Orbisk.gpsRtk
    readonly property bool _rtkConnected: _gpsRtk ? _gpsRtk.connected.rawValue : false

    objectName: "gpsIndicator"
    visible: !!vehicle
    iconSource: "/qmlimages/Gps.svg"
    // 3 is a 3D fix; anything less cannot hold a position.
    iconColor: _lock >= 3 ? _gpsPalette.text : (_lock === 2 ? _gpsPalette.colorOrange : _gpsPalette.colorGrey)
    valueText: _gps && !isNaN(_gps.count.rawValue) ? _gps.count.valueString : ""
    pageComponent: _pageComponent

    OBKPalette { id: _gpsPalette }

    OBKLabel {
        objectName: control.objectName + "_rtk"
        Layout.alignment: Qt.AlignVCenter
        visible: control._rtkConnected
        text: qsTr("RTK")
        rotation: 90
        font.pointSize: ScreenTools.smallFontPointSize
    }

    Component {
        id: _pageComponent

        ToolIndicatorPage {
            showExpand: control._rtkConnected
            contentComponent: Component {
                ColumnLayout {
                    spacing: ScreenTools.defaultFontPixelHeight / 2

                    SettingsGroupLayout {
                        objectName: "gpsPage"
                        Layout.fillWidth: true
                        heading: qsTr("Vehicle GPS Status")
                        visible: !!control.vehicle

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
                            objectName: "gpsCourseOverGround"
                            Layout.fillWidth: true
                            labelText: qsTr("Course Over Ground")
                            valueText: control._gps ? control._gps.courseOverGround.valueString + " " + control._gps.courseOverGround.units
                                                    : qsTr("--.--")
                        }
                        VehicleSummaryRow {
                            Layout.fillWidth: true
                            labelText: qsTr("Last Position")
                            valueText: control._gps ? control._gps.lat.valueString + " " + control._gps.lon.valueString : ""
                        }
                    }

                    SettingsGroupLayout {
                        id: _rtkStatus
                        objectName: "rtkGpsStatus"
                        Layout.fillWidth: true
                        heading: qsTr("RTK GPS Status")
                        visible: control._rtkConnected

                        readonly property bool _valid: control._gpsRtk ? control._gpsRtk.valid.rawValue : false
                        readonly property real _accuracy: control._gpsRtk ? Number(control._gpsRtk.currentAccuracy.rawValue) : 0

                        OBKLabel {
                            objectName: "rtkGpsState"
                            text: control._gpsRtk && control._gpsRtk.active.rawValue ? qsTr("Survey-in Active")
                                                                                      : qsTr("RTK Streaming")
                        }
                        VehicleSummaryRow {
                            objectName: "rtkGpsSatellites"
                            Layout.fillWidth: true
                            labelText: qsTr("Satellites")
                            valueText: control._gpsRtk ? control._gpsRtk.numSatellites.valueString : ""
                        }
                        VehicleSummaryRow {
                            objectName: "rtkGpsDuration"
                            Layout.fillWidth: true
                            labelText: qsTr("Duration")
                            valueText: control._gpsRtk ? control._gpsRtk.currentDuration.valueString + " s" : ""
                        }
                        VehicleSummaryRow {
                            objectName: "rtkGpsAccuracy"
                            Layout.fillWidth: true
                            visible: _rtkStatus._accuracy > 0
                            labelText: _rtkStatus._valid ? qsTr("Accuracy") : qsTr("Current Accuracy")
                            valueText: Orbisk.unitsConversion
                                       ? Orbisk.unitsConversion.metersToAppSettingsHorizontalDistanceUnits(_rtkStatus._accuracy).toFixed(1)
                                         + " " + Orbisk.unitsConversion.appSettingsHorizontalDistanceUnitsString
                                       : _rtkStatus._accuracy.toFixed(1) + " m"
                        }
                    }
                }
            }
            expandedComponent: Component {
                RTKGPSSettings { }
            }
        }
    }
}
