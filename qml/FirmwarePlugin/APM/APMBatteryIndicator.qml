import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// Battery failsafes of the first battery monitor, shown while one is configured.
ToolIndicatorPage {
    id: control

    required property var controller

    readonly property int _defaultComponent: -1
    readonly property var _monitorFact: _fact("BATT_MONITOR")

    // A battery monitor that is off has no failsafe parameters on the vehicle: asking for them
    // would only report them missing.
    function _fact(name) {
        return controller && controller.parameterExists(_defaultComponent, name)
                ? controller.getParameterFact(_defaultComponent, name, false) : null
    }

    contentComponent: Component {
        ColumnLayout {
            spacing: ScreenTools.defaultFontPixelHeight / 2

            Repeater {
                model: [
                    { heading: qsTr("Low Voltage Failsafe"), action: "BATT_FS_LOW_ACT", voltage: "BATT_LOW_VOLT", mah: "BATT_LOW_MAH" },
                    { heading: qsTr("Critical Voltage Failsafe"), action: "BATT_FS_CRT_ACT", voltage: "BATT_CRT_VOLT", mah: "BATT_CRT_MAH" },
                ]

                SettingsGroupLayout {
                    id: _group

                    required property var modelData

                    readonly property var _actionFact: control._fact(modelData.action)
                    readonly property var _voltageFact: control._fact(modelData.voltage)
                    readonly property var _mahFact: control._fact(modelData.mah)

                    objectName: "group:" + modelData.action
                    Layout.fillWidth: true
                    heading: modelData.heading
                    visible: Number(control._monitorFact?.value) !== 0 && !!_actionFact

                    RowLayout {
                        Layout.fillWidth: true
                        OBKLabel { Layout.fillWidth: true; text: qsTr("Vehicle Action") }
                        FactComboBox { objectName: _group.modelData.action; fact: _group._actionFact; sizeToContents: true }
                    }

                    OBKLabel {
                        objectName: "label:" + _group.modelData.voltage
                        text: qsTr("Voltage Trigger") + (Number(_group._voltageFact?.value) === 0 ? " " + qsTr("- disabled") : "")
                    }
                    FactSlider {
                        objectName: _group.modelData.voltage
                        Layout.fillWidth: true
                        fact: _group._voltageFact
                        from: 0
                        to: 100
                        majorTickStepSize: 5
                    }

                    OBKLabel {
                        objectName: "label:" + _group.modelData.mah
                        text: qsTr("mAh Trigger") + (Number(_group._mahFact?.value) === 0 ? " " + qsTr("- disabled") : "")
                    }
                    FactSlider {
                        objectName: _group.modelData.mah
                        Layout.fillWidth: true
                        fact: _group._mahFact
                        from: 0
                        to: 30000
                        majorTickStepSize: 1000
                    }
                }
            }

            // Without a battery monitor the vehicle has no battery failsafes to set: say so and where
            // one is set up, instead of an empty page beside the status.
            OBKLabel {
                objectName: "apmBatteryNoMonitor"
                Layout.fillWidth: true
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 30
                visible: !control._monitorFact || Number(control._monitorFact.value) === 0
                wrapMode: Text.WordWrap
                text: qsTr("No battery monitor is set up, so the vehicle has no battery failsafes. "
                           + "Set one up in Vehicle Configuration > Power.")
            }
        }
    }
}
