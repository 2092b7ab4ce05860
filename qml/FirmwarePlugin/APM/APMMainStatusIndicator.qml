import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// Failsafe behaviour on loss of the ground station link, and the failsafe options.
ToolIndicatorPage {
    id: control

    required property var controller

    readonly property int _defaultComponent: -1
    // Plane names the action FS_GCS_ENABL and has neither FS_GCS_TIMEOUT nor FS_OPTIONS, a sub has
    // no FS_OPTIONS: a control whose parameter the vehicle lacks is not shown (it showed empty).
    readonly property var _gcsEnableFact: _fact("FS_GCS_ENABLE") ?? _fact("FS_GCS_ENABL")
    readonly property var _gcsTimeoutFact: _fact("FS_GCS_TIMEOUT")
    readonly property var _optionsFact: _fact("FS_OPTIONS")

    function _fact(name) {
        return controller && controller.parameterExists(_defaultComponent, name)
                ? controller.getParameterFact(_defaultComponent, name, false) : null
    }

    contentComponent: Component {
        ColumnLayout {
            spacing: ScreenTools.defaultFontPixelHeight / 2

            SettingsGroupLayout {
                objectName: "gcsFailsafeGroup"
                Layout.fillWidth: true
                visible: control._gcsEnableFact !== null || control._gcsTimeoutFact !== null
                heading: qsTr("Ground Control Comm Loss Failsafe")

                RowLayout {
                    Layout.fillWidth: true
                    visible: control._gcsEnableFact !== null
                    OBKLabel { Layout.fillWidth: true; text: qsTr("Vehicle Action") }
                    FactComboBox { objectName: "FS_GCS_ENABLE"; fact: control._gcsEnableFact; sizeToContents: true }
                }

                OBKLabel { visible: control._gcsTimeoutFact !== null; text: qsTr("Loss Timeout") }
                FactSlider {
                    objectName: "FS_GCS_TIMEOUT"
                    Layout.fillWidth: true
                    visible: control._gcsTimeoutFact !== null
                    fact: control._gcsTimeoutFact
                    // Without a range in the vehicle's metadata, the autopilot's own bounds (s).
                    from: control._gcsTimeoutFact && !control._gcsTimeoutFact.minIsDefaultForType ? control._gcsTimeoutFact.min : 2
                    to: control._gcsTimeoutFact && !control._gcsTimeoutFact.maxIsDefaultForType ? control._gcsTimeoutFact.max : 120
                    majorTickStepSize: 5
                }
            }

            SettingsGroupLayout {
                objectName: "failsafeOptionsGroup"
                Layout.fillWidth: true
                visible: (control._optionsFact?.bitmaskStrings ?? []).length > 0
                heading: qsTr("Failsafe Options")

                Repeater {
                    model: control._optionsFact?.bitmaskStrings ?? []

                    OBKCheckBoxSlider {
                        required property int index
                        required property string modelData

                        readonly property int _bit: Number(control._optionsFact?.bitmaskValues[index] ?? 0)

                        objectName: "FS_OPTIONS:" + _bit
                        Layout.fillWidth: true
                        text: modelData
                        // The switch only shows the bit: a click writes the parameter and the state
                        // follows from it, so a later change of the parameter shows too.
                        checkable: false
                        checked: (Number(control._optionsFact?.value) & _bit) !== 0
                        onClicked: {
                            const value = Number(control._optionsFact?.value)
                            control._optionsFact.value = checked ? (value & ~_bit) : (value | _bit)
                        }
                    }
                }
            }
        }
    }
}
