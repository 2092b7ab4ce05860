import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The first start asks for the usual firmware and vehicle and the units.
FirstRunPrompt {
    id: root
    title: qsTr("Preferences")
    promptId: Orbisk.corePlugin.initialSetupPromptId

    readonly property var _appSettings: Orbisk.settingsManager.appSettings
    readonly property var _unitsSettings: Orbisk.settingsManager.unitsSettings
    readonly property real _groupWidth: ScreenTools.defaultFontPixelWidth * 40
    readonly property real _comboBoxWidth: ScreenTools.defaultFontPixelWidth * 18
    // Fact values of the units enumerations: metres, metres, square metres,
    // metres per second, Celsius; and feet, feet, square feet, feet per second,
    // Fahrenheit.
    readonly property var _unitFacts: [
        { fact: _unitsSettings.horizontalDistanceUnits, label: qsTr("Horizontal Distance"), metric: 1, imperial: 0 },
        { fact: _unitsSettings.verticalDistanceUnits,   label: qsTr("Vertical Distance"),   metric: 1, imperial: 0 },
        { fact: _unitsSettings.areaUnits,               label: qsTr("Area"),                metric: 1, imperial: 0 },
        { fact: _unitsSettings.speedUnits,              label: qsTr("Speed"),               metric: 1, imperial: 0 },
        { fact: _unitsSettings.temperatureUnits,        label: qsTr("Temperature"),         metric: 0, imperial: 1 }
    ]
    readonly property bool _metric: _unitsSettings.horizontalDistanceUnits.rawValue === 1

    function _setSystemOfUnits(metric) {
        for (const entry of _unitFacts) {
            if (entry.fact.userVisible) {
                entry.fact.rawValue = metric ? entry.metric : entry.imperial
            }
        }
        // Rebuilt so that every combo box shows the value just written.
        unitRepeater.model = []
        unitRepeater.model = _unitFacts
    }

    // A firmware the operator has not chosen yet follows the connected vehicle's: offered
    // "ArduPilot" (the setting's default) beside a PX4 vehicle, an operator who just reads the
    // dialog and accepts it would plan offline for the wrong firmware.
    property bool _firmwareChosen: false
    readonly property var _activeVehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null
    // MAV_AUTOPILOT values of the firmware enumeration.
    readonly property int _ardupilotClass: 3
    readonly property int _px4Class: 12

    function _followVehicleFirmware() {
        if (_firmwareChosen || !_activeVehicle) {
            return
        }
        const vehicleClass = _activeVehicle.px4Firmware ? _px4Class : (_activeVehicle.apmFirmware ? _ardupilotClass : 0)
        if (vehicleClass !== 0 && _appSettings.preferredFirmwareClass.enumValues.indexOf(vehicleClass) >= 0) {
            _appSettings.preferredFirmwareClass.rawValue = vehicleClass
        }
    }

    on_ActiveVehicleChanged: _followVehicleFirmware()
    Component.onCompleted: _followVehicleFirmware()

    onAccepted: {
        if (_appSettings.preferredFirmwareClass.rawValue !== 0) {
            _appSettings.offlineEditingFirmwareClass.rawValue = _appSettings.preferredFirmwareClass.rawValue
        }
        if (_appSettings.preferredVehicleClass.rawValue !== 0) {
            _appSettings.offlineEditingVehicleClass.rawValue = _appSettings.preferredVehicleClass.rawValue
        }
    }

    // A combo box over a fact's enumeration that writes the value, not the index.
    component FactEnumComboBox: LabelledComboBox {
        property var fact
        Layout.fillWidth: true
        comboBoxPreferredWidth: root._comboBoxWidth
        model: fact.enumStrings
        currentIndex: fact.enumIndex
        onActivated: (index) => fact.rawValue = fact.enumValues[index]
    }

    ColumnLayout {
        spacing: ScreenTools.defaultFontPixelHeight

        ColumnLayout {
            Layout.preferredWidth: root._groupWidth
            OBKLabel { text: qsTr("Vehicle Preferences"); font.bold: true }
            OBKLabel {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("Select the firmware and vehicle type you typically use.")
            }
            FactEnumComboBox {
                objectName: "preferredFirmware"
                label: qsTr("Preferred Firmware")
                fact: root._appSettings.preferredFirmwareClass
                visible: !Orbisk.singleFirmwareSupport
                // Beside the write every such combo box makes.
                onActivated: root._firmwareChosen = true
            }
            FactEnumComboBox {
                objectName: "preferredVehicle"
                label: qsTr("Preferred Vehicle")
                fact: root._appSettings.preferredVehicleClass
                visible: !Orbisk.singleVehicleSupport
            }
        }

        ColumnLayout {
            Layout.preferredWidth: root._groupWidth
            OBKLabel { text: qsTr("Measurement Units"); font.bold: true }
            OBKLabel {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("Choose the measurement units you want to use. You can also change it later in General Settings.")
            }
            LabelledComboBox {
                objectName: "systemOfUnits"
                Layout.fillWidth: true
                label: qsTr("System of units")
                comboBoxPreferredWidth: root._comboBoxWidth
                model: [qsTr("Metric System"), qsTr("Imperial System")]
                currentIndex: root._metric ? 0 : 1
                onActivated: (index) => root._setSystemOfUnits(index === 0)
            }
            Repeater {
                id: unitRepeater
                model: root._unitFacts
                FactEnumComboBox {
                    required property var modelData
                    label: modelData.label
                    fact: modelData.fact
                    visible: modelData.fact.userVisible
                }
            }
        }
    }
}
