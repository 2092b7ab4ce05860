import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// ArduPilot's airspeed page: one or two sensors, the limits, and under "Advanced" their wiring and health checks.
SetupPage {
    id: root
    objectName: "apmAirspeedComponent"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent

        ColumnLayout {
            id: _page
            width: root.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight

            FactPanelController { id: _controller }

            function _fact(name) {
                return _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name, false) : null
            }
            function _type(prefix) {
                const t = _fact(prefix + "TYPE")
                return t ? t.rawValue : 0
            }
            // Sensor kinds by type: analog 2, DroneCAN 8, NMEA 13, MSP 14, external AHRS 16.
            function _i2c(type) { return [0, 2, 8, 13, 14, 16].indexOf(type) < 0 }
            function _pitot(type) { return [0, 13, 14, 16].indexOf(type) < 0 }
            function _psiRange(type) { return [7, 9, 10, 11, 12, 17, 18, 19].indexOf(type) >= 0 }

            readonly property bool _sensor1: _type("ARSPD_") !== 0
            readonly property bool _sensor2: _type("ARSPD2_") !== 0

            OBKTabBar {
                id: _tabs
                Layout.fillWidth: true
                OBKTabButton { objectName: "airspeed_basicTab"; text: qsTr("Basic") }
                OBKTabButton { objectName: "airspeed_advancedTab"; text: qsTr("Advanced") }
            }

            ColumnLayout {
                visible: _tabs.currentIndex === 0
                Layout.fillWidth: true

                Repeater {
                    model: [{ prefix: "ARSPD_", heading: qsTr("Primary Airspeed Sensor"), name: "primary" },
                            { prefix: "ARSPD2_", heading: qsTr("Second Airspeed Sensor"), name: "second" }]

                    ConfigSection {
                        id: _sensorBasic
                        required property var modelData
                        readonly property int _t: _page._type(modelData.prefix)
                        objectName: "airspeed_" + modelData.name
                        visible: !!_page._fact(modelData.prefix + "TYPE")
                        Layout.fillWidth: true
                        heading: modelData.heading
                        ColumnLayout {
                            LabelledFactComboBox { label: qsTr("Sensor type"); fact: _page._fact(_sensorBasic.modelData.prefix + "TYPE"); indexModel: false }
                            LabelledFactComboBox {
                                visible: _sensorBasic._t !== 0 && !!fact
                                label: qsTr("Use airspeed"); fact: _page._fact(_sensorBasic.modelData.prefix + "USE"); indexModel: false
                            }
                            LabelledFactTextField { Layout.fillWidth: true; label: qsTr("Airspeed ratio"); fact: _page._fact(_sensorBasic.modelData.prefix + "RATIO"); visible: _sensorBasic._t !== 0 && _page._pitot(_sensorBasic._t) && !!fact }
                            FactCheckBox {
                                readonly property var _f: _page._fact(_sensorBasic.modelData.prefix + "AUTOCAL")
                                visible: _sensorBasic._t !== 0 && _page._pitot(_sensorBasic._t) && !!_f
                                text: qsTr("Auto calibrate ratio in flight")
                                fact: _f ? _f : null
                            }
                        }
                    }
                }
                ConfigSection {
                    visible: _page._sensor1 && _page._sensor2
                    Layout.fillWidth: true
                    heading: qsTr("Multi-Sensor Options")
                    ColumnLayout {
                        LabelledFactComboBox { visible: !!fact; label: qsTr("Primary sensor"); fact: _page._fact("ARSPD_PRIMARY"); indexModel: false }
                    }
                }
                ConfigSection {
                    visible: _page._sensor1 && !!_page._fact("AIRSPEED_CRUISE")
                    Layout.fillWidth: true
                    heading: qsTr("Airspeed Limits")
                    ColumnLayout {
                        LabelledFactTextField { Layout.fillWidth: true; label: qsTr("Cruise airspeed"); fact: _page._fact("AIRSPEED_CRUISE"); visible: !!fact }
                        LabelledFactTextField { Layout.fillWidth: true; label: qsTr("Minimum airspeed"); fact: _page._fact("AIRSPEED_MIN"); visible: !!fact }
                        LabelledFactTextField { Layout.fillWidth: true; label: qsTr("Maximum airspeed"); fact: _page._fact("AIRSPEED_MAX"); visible: !!fact }
                        LabelledFactTextField { Layout.fillWidth: true; label: qsTr("Stall airspeed"); fact: _page._fact("AIRSPEED_STALL"); visible: !!fact }
                    }
                }
            }

            ColumnLayout {
                visible: _tabs.currentIndex === 1
                Layout.fillWidth: true

                ConfigSection {
                    visible: _page._sensor1
                    Layout.fillWidth: true
                    heading: qsTr("Sensor Settings")
                    ColumnLayout {
                        Repeater {
                            model: [{ prefix: "ARSPD_", title: qsTr("Primary Sensor") }, { prefix: "ARSPD2_", title: qsTr("Second Sensor") }]

                            ColumnLayout {
                                id: _sensorAdvanced
                                required property var modelData
                                readonly property int _t: _page._type(modelData.prefix)
                                visible: _t !== 0
                                OBKLabel { text: _sensorAdvanced.modelData.title }
                                LabelledFactTextField { Layout.fillWidth: true; label: qsTr("Airspeed offset"); fact: _page._fact(_sensorAdvanced.modelData.prefix + "OFFSET"); visible: _page._pitot(_sensorAdvanced._t) && !!fact }
                                LabelledFactTextField { Layout.fillWidth: true; label: qsTr("Skip calibration"); fact: _page._fact(_sensorAdvanced.modelData.prefix + "SKIP_CAL"); visible: _page._pitot(_sensorAdvanced._t) && !!fact }
                                LabelledFactTextField { Layout.fillWidth: true; label: qsTr("Pitot tube order"); fact: _page._fact(_sensorAdvanced.modelData.prefix + "TUBE_ORDR"); visible: _page._pitot(_sensorAdvanced._t) && !!fact }
                                LabelledFactTextField { Layout.fillWidth: true; label: qsTr("Analog pin"); fact: _page._fact(_sensorAdvanced.modelData.prefix + "PIN"); visible: _sensorAdvanced._t === 2 && !!fact }
                                LabelledFactTextField { Layout.fillWidth: true; label: qsTr("I2C bus"); fact: _page._fact(_sensorAdvanced.modelData.prefix + "BUS"); visible: _page._i2c(_sensorAdvanced._t) && !!fact }
                                LabelledFactTextField { Layout.fillWidth: true; label: qsTr("PSI range"); fact: _page._fact(_sensorAdvanced.modelData.prefix + "PSI_RANGE"); visible: _page._psiRange(_sensorAdvanced._t) && !!fact }
                            }
                        }
                    }
                }
                ConfigSection {
                    visible: _page._sensor1
                    Layout.fillWidth: true
                    heading: qsTr("Health Monitoring")
                    ColumnLayout {
                        LabelledFactTextField { Layout.fillWidth: true; label: qsTr("Max airspeed/groundspeed difference"); fact: _page._fact("ARSPD_WIND_MAX"); visible: !!fact }
                        LabelledFactTextField { Layout.fillWidth: true; label: qsTr("Warning threshold"); fact: _page._fact("ARSPD_WIND_WARN"); visible: !!fact }
                        LabelledFactTextField { Layout.fillWidth: true; label: qsTr("Re-enable gate size"); fact: _page._fact("ARSPD_WIND_GATE"); visible: !!fact }
                        LabelledFactTextField { Layout.fillWidth: true; label: qsTr("Offset calibration error warning"); fact: _page._fact("ARSPD_OFF_PCNT"); visible: !!fact }
                    }
                }
                ConfigSection {
                    visible: _page._sensor1 && !!_page._fact("ARSPD_OPTIONS")
                    Layout.fillWidth: true
                    heading: qsTr("Airspeed Options")
                    FactBitmask { fact: _page._fact("ARSPD_OPTIONS") }
                }
            }
        }
    }
}
