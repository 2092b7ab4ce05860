import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The traditional helicopter's page: servo outputs, swashplate, rotor speed, governor and tail.
// Rows carry each parameter's own short description.
SetupPage {
    id: root
    objectName: "apmHeliComponent"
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

            ConfigSection {
                Layout.fillWidth: true
                heading: qsTr("Servo Setup")
                GridLayout {
                    columns: 6
                    columnSpacing: ScreenTools.defaultFontPixelWidth
                    OBKLabel { text: qsTr("Servo") }
                    OBKLabel { text: qsTr("Function") }
                    OBKLabel { text: qsTr("Min") }
                    OBKLabel { text: qsTr("Max") }
                    OBKLabel { text: qsTr("Trim") }
                    OBKLabel { text: qsTr("Reversed") }
                    Repeater {
                        model: 8 * 6
                        Loader {
                            required property int index
                            readonly property int servo: Math.floor(index / 6) + 1
                            readonly property var cellFact: _page._fact("SERVO" + servo + "_" + ["", "FUNCTION", "MIN", "MAX", "TRIM", "REVERSED"][index % 6])
                            active: !!_page._fact("SERVO" + servo + "_FUNCTION")
                            visible: active
                            sourceComponent: [_servoNumber, _comboCell, _fieldCell, _fieldCell, _fieldCell, _checkCell][index % 6]
                        }
                    }
                }
            }

            Component { id: _servoNumber; OBKLabel { text: String(parent.servo) } }
            Component { id: _comboCell; FactComboBox { fact: parent.cellFact; indexModel: false } }
            Component { id: _fieldCell; FactTextField { fact: parent.cellFact; showUnits: false } }
            Component { id: _checkCell; FactCheckBox { fact: parent.cellFact } }

            Repeater {
                model: [
                    { heading: qsTr("Swashplate Setup"), rows: [
                        { param: "H_SV_MAN", combo: true }, { param: "H_SW_TYPE", combo: true }, { param: "H_SW_COL_DIR", combo: true },
                        { param: "H_SW_LIN_SVO", combo: true }, { param: "H_FLYBAR_MODE", combo: true }, { param: "H_CYC_MAX" },
                        { param: "H_COL_MAX" }, { param: "H_COL_ANG_MAX" }, { param: "H_COL_MIN" }, { param: "H_COL_ANG_MIN" },
                        { param: "H_COL_ZERO_THRST" }, { param: "H_COL_LAND_MIN" }] },
                    { heading: qsTr("Throttle Settings"), rows: [
                        { param: "H_RSC_MODE", combo: true }, { param: "H_RSC_CRITICAL" }, { param: "H_RSC_RAMP_TIME" },
                        { param: "H_RSC_RUNUP_TIME" }, { param: "H_RSC_CLDWN_TIME" }, { param: "H_RSC_SETPOINT" }, { param: "H_RSC_IDLE" },
                        { param: "H_RSC_THRCRV_0" }, { param: "H_RSC_THRCRV_25" }, { param: "H_RSC_THRCRV_50" },
                        { param: "H_RSC_THRCRV_75" }, { param: "H_RSC_THRCRV_100" }] },
                    { heading: qsTr("Governor Settings"), rows: [
                        { param: "H_RSC_GOV_COMP" }, { param: "H_RSC_GOV_DROOP" }, { param: "H_RSC_GOV_FF" },
                        { param: "H_RSC_GOV_RANGE" }, { param: "H_RSC_GOV_RPM" }, { param: "H_RSC_GOV_TORQUE" }] },
                    { heading: qsTr("Miscellaneous Settings"), rows: [
                        { title: qsTr("* Stabilize Collective Curve *") }, { param: "IM_STB_COL_1" }, { param: "IM_STB_COL_2" },
                        { param: "IM_STB_COL_3" }, { param: "IM_STB_COL_4" }, { title: qsTr("* Tail & Gyros *") },
                        { param: "H_TAIL_TYPE", combo: true }, { param: "H_TAIL_SPEED" }, { param: "H_GYR_GAIN" },
                        { param: "H_GYR_GAIN_ACRO" }, { param: "H_COLYAW" }] }
                ]
                ConfigSection {
                    id: _group
                    required property var modelData
                    objectName: "heli_" + modelData.heading.replace(/ /g, "")
                    Layout.fillWidth: true
                    heading: modelData.heading
                    ColumnLayout {
                        Layout.fillWidth: true
                        Repeater {
                            model: _group.modelData.rows.filter(row => row.title !== undefined || !!_page._fact(row.param))
                            Loader {
                                required property var modelData
                                readonly property var rowFact: modelData.param ? _page._fact(modelData.param) : null
                                Layout.fillWidth: true
                                sourceComponent: modelData.title !== undefined ? _titleRow : (modelData.combo ? _comboRow : _fieldRow)
                            }
                        }
                    }
                }
            }

            Component { id: _titleRow; OBKLabel { text: parent.modelData.title; font.bold: true } }
            Component { id: _comboRow; LabelledFactComboBox { label: parent.rowFact.shortDescription; fact: parent.rowFact; indexModel: false } }
            Component { id: _fieldRow; LabelledFactTextField { label: parent.rowFact.shortDescription; fact: parent.rowFact } }
        }
    }
}
