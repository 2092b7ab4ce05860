import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The joystick's options, each bound to its setting.
ColumnLayout {
    id: root
    objectName: "joystickSettings"
    spacing: ScreenTools.defaultFontPixelHeight / 2

    required property var joystick

    readonly property var _settings: joystick.settings
    readonly property var _vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null
    readonly property bool _rcOverride: _settings.additionalAxesFunction.rawValue === 1

    component SettingSwitch: OBKCheckBox {
        required property var fact
        visible: fact.userVisible === undefined || fact.userVisible
        checked: fact.rawValue
        onClicked: fact.rawValue = checked
    }

    // The value itself too, in its units: a bare slider left the operator guessing the rate.
    component SettingSlider: FactTextFieldSlider {
        required fact
        objectName: fact.name + "Slider"
        Layout.fillWidth: true
        visible: fact.userVisible === undefined || fact.userVisible
        label: fact.shortDescription
    }

    SettingSwitch { text: qsTr("Center stick is zero throttle"); fact: root._settings.throttleModeCenterZero }
    SettingSwitch {
        text: qsTr("Spring loaded throttle smoothing")
        fact: root._settings.throttleSmoothing
        visible: root._settings.throttleModeCenterZero.rawValue
    }
    SettingSlider { fact: root._settings.exponentialPct }
    SettingSwitch {
        text: qsTr("Negative Thrust")
        fact: root._settings.negativeThrust
        visible: root._vehicle ? !!root._vehicle.supports && !!root._vehicle.supports.negativeThrust : false
    }

    OBKCheckBox {
        id: advancedSwitch
        objectName: "advancedSettingsSwitch"
        text: qsTr("Advanced Settings")
        checked: root._settings.circleCorrection.rawValue || root._settings.useDeadband.rawValue
                 || root._settings.enableManualControlPitchExtension.rawValue
                 || root._settings.enableManualControlRollExtension.rawValue
                 || root._settings.enableAdditionalAxis1.rawValue || root._settings.enableAdditionalAxis2.rawValue
                 || root._settings.enableAdditionalAxis3.rawValue || root._settings.enableAdditionalAxis4.rawValue
                 || root._settings.enableAdditionalAxis5.rawValue || root._settings.enableAdditionalAxis6.rawValue
    }

    ColumnLayout {
        objectName: "advancedSettings"
        visible: advancedSwitch.checked

        SectionHeader { text: qsTr("Advanced Settings") }
        SettingSwitch { text: qsTr("Circle Correction"); fact: root._settings.circleCorrection }
        SettingSlider { fact: root._settings.axisFrequencyHz }
        SettingSlider { fact: root._settings.buttonFrequencyHz }
        SettingSwitch { text: qsTr("Deadband"); fact: root._settings.useDeadband }
        OBKLabel {
            font.pointSize: ScreenTools.smallFontPointSize
            text: qsTr("Deadband can be set during the first step of calibration by gently wiggling each axis. ")
        }
        SectionHeader { text: qsTr("MANUAL_CONTROL Extensions") }
        SettingSwitch { text: qsTr("Pitch"); fact: root._settings.enableManualControlPitchExtension }
        SettingSwitch { text: qsTr("Roll"); fact: root._settings.enableManualControlRollExtension }
        SectionHeader { text: qsTr("Additional Axes") }
        OBKRadioButton {
            objectName: "sendManualControl"
            text: qsTr("Send using MANUAL_CONTROL")
            checked: !root._rcOverride
            onClicked: root._settings.additionalAxesFunction.rawValue = 0
        }
        OBKRadioButton {
            objectName: "sendRcOverride"
            text: qsTr("Send using RC_CHANNELS_OVERRIDE")
            checked: root._rcOverride
            onClicked: root._settings.additionalAxesFunction.rawValue = 1
        }
        Repeater {
            model: 6
            delegate: OBKCheckBox {
                required property int index
                readonly property var fact: root._settings["enableAdditionalAxis" + (index + 1)]
                objectName: "additionalAxis" + (index + 1)
                text: root._rcOverride ? qsTr("Channel %1").arg(index + 5) : qsTr("Aux%1").arg(index + 1)
                checked: fact.rawValue
                onClicked: fact.rawValue = checked
            }
        }
    }
}
