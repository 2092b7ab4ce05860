import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Return-to-launch altitude of a multirotor. Copter 4.7 keeps it in metres as
// RTL_ALT_M; older firmware in centimetres as RTL_ALT, which the parameter
// manager finds under the newer name. "noremap." asks for the 4.7 name only, so
// the value written always carries the unit the vehicle expects.
ToolIndicatorPage {
    id: control

    required property var controller

    readonly property int _defaultComponent: -1
    readonly property var _rtlAltFact: controller?.getParameterFact(_defaultComponent, "RTL_ALT_M")
    readonly property bool _altitudeInMetres: controller?.parameterExists(_defaultComponent, "noremap.RTL_ALT_M") ?? false
    readonly property real _specifiedAltitude: _altitudeInMetres ? 15 : 1500

    contentComponent: Component {
        ColumnLayout {
            spacing: ScreenTools.defaultFontPixelHeight / 2

            SettingsGroupLayout {
                Layout.fillWidth: true
                heading: qsTr("Return to Launch")

                LabelledComboBox {
                    id: _returnAt
                    objectName: "returnAt"
                    Layout.fillWidth: true
                    label: qsTr("Return At")
                    model: [qsTr("Current altitude"), qsTr("Specified altitude")]
                    currentIndex: Number(control._rtlAltFact?.value) === 0 ? 0 : 1
                    onActivated: (index) => {
                        control._rtlAltFact.value = index === 0 ? 0 : control._specifiedAltitude
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    enabled: Number(control._rtlAltFact?.value) !== 0

                    OBKLabel { Layout.fillWidth: true; text: qsTr("Altitude") }
                    OBKTextField {
                        objectName: "rtlAltitude"
                        text: control._rtlAltFact?.valueString ?? ""
                        unitsLabel: control._rtlAltFact?.units ?? ""
                        showUnits: true
                        numericValuesOnly: true
                        onEditingFinished: control._rtlAltFact.value = Number(text)
                    }
                }
            }
        }
    }
}
