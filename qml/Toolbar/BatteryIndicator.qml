import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// One entry per battery the vehicle reports (or the weakest alone, when the settings
// consolidate them): percentage and/or voltage, coloured by the settings' thresholds and the
// battery's own charge state.
ToolBarIndicator {
    id: control

    property var vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null

    readonly property var _batteries: vehicle ? vehicle.batteries : null
    readonly property var _settings: Orbisk.settingsManager ? Orbisk.settingsManager.batteryIndicatorSettings : null
    readonly property int _valueDisplay: _settings ? Number(_settings.valueDisplay.rawValue) : 0
    readonly property int _threshold1: _settings ? Number(_settings.threshold1.rawValue) : 80
    readonly property int _threshold2: _settings ? Number(_settings.threshold2.rawValue) : 60
    readonly property bool _consolidate: !!_settings && _settings.consolidateMultipleBatteries.rawValue
    readonly property int _count: _batteries ? _batteries.count : 0
    readonly property bool _consolidated: _consolidate && _count > 1
    // The weakest battery, read only while consolidating. The entries' model is a count, so a
    // new reading changes their bindings, not the entries themselves.
    readonly property int _weakestIndex: {
        if (!_consolidated) {
            return 0
        }
        let weakest = 0
        for (let i = 1; i < _count; i++) {
            if (Number(_batteries.get(i).percentRemaining.rawValue) < Number(_batteries.get(weakest).percentRemaining.rawValue)) {
                weakest = i
            }
        }
        return weakest
    }

    function batteryColor(battery) {
        // Charge states 3 to 6: critical, emergency, failed, unhealthy; 2: low.
        const state = Number(battery.chargeState.rawValue)
        if (state >= 3 && state <= 6) {
            return _batteryPalette.colorRed
        }
        if (state === 2) {
            return _batteryPalette.colorOrange
        }
        const percent = Number(battery.percentRemaining.rawValue)
        if (isNaN(percent)) {
            return _batteryPalette.text
        }
        if (percent > _threshold1) {
            return _batteryPalette.colorGreen
        }
        return percent > _threshold2 ? _batteryPalette.colorYellowGreen : _batteryPalette.colorYellow
    }

    function batteryText(battery) {
        const percent = Number(battery.percentRemaining.rawValue)
        const percentText = isNaN(percent) ? "" : Math.round(percent) + "%"
        const voltageText = battery.voltage.valueString + " " + battery.voltage.units
        if (_valueDisplay === 1 || percentText === "") {
            return voltageText
        }
        return _valueDisplay === 2 ? percentText + " " + voltageText : percentText
    }

    objectName: "batteryIndicator"
    visible: _count > 0
    pageComponent: _pageComponent

    OBKPalette { id: _batteryPalette }

    Repeater {
        model: control._consolidated ? 1 : control._count

        RowLayout {
            required property int index

            readonly property var modelData: control._batteries.get(control._consolidated ? control._weakestIndex : index)
            readonly property color _color: control.batteryColor(modelData)

            objectName: "batteryEntry_" + index
            Layout.fillHeight: true
            spacing: ScreenTools.defaultFontPixelWidth / 4

            OBKColoredImage {
                Layout.alignment: Qt.AlignVCenter
                Layout.preferredHeight: control.height * 0.55
                Layout.preferredWidth: Layout.preferredHeight
                source: "/qmlimages/Battery.svg"
                color: parent._color
            }
            OBKLabel {
                objectName: "batteryValue_" + parent.index
                Layout.alignment: Qt.AlignVCenter
                text: control.batteryText(parent.modelData)
                color: parent._color
            }
        }
    }

    Component {
        id: _pageComponent

        ToolIndicatorPage {
            showExpand: !!control.vehicle && control.vehicle.expandedToolbarIndicatorSource("Battery") !== ""
            expandedComponentWaitForParameters: !!control.vehicle && control.vehicle.apmFirmware
            expandedComponent: Component { PluginExpandedPage { indicatorName: "Battery" } }

            contentComponent: Component {
                ColumnLayout {
                    objectName: "batteryPage"
                    spacing: ScreenTools.defaultFontPixelHeight / 2

                    Repeater {
                        model: control._batteries

                        SettingsGroupLayout {
                            required property var object
                            required property int index

                            Layout.fillWidth: true
                            heading: control._count > 1 ? qsTr("Battery %1").arg(object.id.rawValue) : qsTr("Battery Status")

                            VehicleSummaryRow {
                                Layout.fillWidth: true
                                labelText: qsTr("Charge")
                                valueText: isNaN(Number(object.percentRemaining.rawValue)) ? qsTr("n/a")
                                                                                           : Math.round(object.percentRemaining.rawValue) + "%"
                                valueColor: control.batteryColor(object)
                            }
                            VehicleSummaryRow {
                                Layout.fillWidth: true
                                labelText: qsTr("Voltage")
                                valueText: object.voltage.valueString + " " + object.voltage.units
                            }
                            VehicleSummaryRow {
                                Layout.fillWidth: true
                                labelText: qsTr("Consumed")
                                valueText: object.mahConsumed.valueString + " " + object.mahConsumed.units
                            }
                            VehicleSummaryRow {
                                Layout.fillWidth: true
                                visible: Number(object.timeRemaining.rawValue) > 0
                                labelText: qsTr("Time Remaining")
                                valueText: object.timeRemainingStr.valueString
                            }
                            VehicleSummaryRow {
                                Layout.fillWidth: true
                                visible: Number(object.chargeState.rawValue) > 0
                                labelText: qsTr("Charge State")
                                valueText: object.chargeState.enumStringValue
                            }
                        }
                    }

                    SettingsGroupLayout {
                        Layout.fillWidth: true
                        heading: qsTr("Battery Display")
                        visible: !!control._settings

                        LabelledFactComboBox {
                            Layout.fillWidth: true
                            label: qsTr("Value")
                            fact: control._settings ? control._settings.valueDisplay : null
                        }
                        LabelledFactTextField {
                            Layout.fillWidth: true
                            label: qsTr("Green above")
                            fact: control._settings ? control._settings.threshold1 : null
                        }
                        LabelledFactTextField {
                            Layout.fillWidth: true
                            label: qsTr("Yellow below")
                            fact: control._settings ? control._settings.threshold2 : null
                        }
                        FactCheckBox {
                            text: qsTr("Show several batteries as one")
                            fact: control._settings ? control._settings.consolidateMultipleBatteries : null
                        }
                    }
                }
            }
        }
    }
}
