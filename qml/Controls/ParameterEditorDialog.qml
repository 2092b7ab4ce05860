import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// Edits one fact: a text field, or the fact's enumeration or bitmask, validated
// by the fact itself. An invalid text keeps the dialog open with the fact's message.
OBKPopupDialog {
    id: root

    property var fact
    property bool showRCToParam: false
    property bool setFocus: true

    readonly property bool _advanced: Orbisk.corePlugin !== null && Orbisk.corePlugin.showAdvancedUI
    readonly property bool _vehicleParam: fact !== null && fact !== undefined && fact.componentId !== -1
    readonly property bool _editingAllowed: !fact.readOnly || _forceEditCheckBox.checked
    readonly property bool _allowForceEdit: _advanced && _vehicleParam && fact.readOnly
    readonly property bool _hasBitmask: fact.bitmaskStrings.length > 0
    readonly property bool _hasCombo: fact.enumStrings.length > 0 && !_hasBitmask
    readonly property bool _useTextField: (!_hasCombo && !_hasBitmask) || _manualEntry.checked

    title: fact && fact.componentId > 0 ? fact.name : qsTr("Value Editor")
    buttons: _editingAllowed ? (Dialog.Save | Dialog.Cancel) : Dialog.Close

    onAccepted: {
        if (!_editingAllowed) {
            return
        }
        if (_hasBitmask && !_manualEntry.checked) {
            let value = 0
            for (let i = 0; i < _bitmaskRepeater.count; i++) {
                const box = _bitmaskRepeater.itemAt(i)
                if (box.checked) {
                    value |= Number(fact.bitmaskValues[i])
                }
            }
            fact.value = value
        } else if (_hasCombo && !_manualEntry.checked) {
            fact.enumIndex = _comboBox.currentIndex
        } else {
            const errorString = fact.validate(_valueField.text, _forceSave.checked)
            if (errorString !== "") {
                _validationError.text = errorString
                _forceSave.visible = _advanced && _vehicleParam
                preventClose = true
                return
            }
            fact.value = _valueField.text
        }
        fact.valueChanged(fact.value)
    }

    OBKPalette { id: _palette; colorGroupEnabled: true }

    ColumnLayout {
        width: Math.min(root.maxContentAvailableWidth, ScreenTools.defaultFontPixelWidth * 60)
        spacing: ScreenTools.defaultDialogControlSpacing

        OBKLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("This parameter is read-only and cannot be modified.")
            visible: root.fact.readOnly && !_forceEditCheckBox.checked
        }

        OBKLabel {
            objectName: "readOnlyValueLabel"
            text: qsTr("Value: ") + root.fact.valueString + (root.fact.units !== "" ? " " + root.fact.units : "")
            visible: !root._editingAllowed
        }

        RowLayout {
            Layout.fillWidth: true
            visible: root._editingAllowed

            OBKTextField {
                id: _valueField
                objectName: "valueField"
                Layout.fillWidth: true
                text: root.fact.valueString
                unitsLabel: root.fact.units
                showUnits: root.fact.units !== ""
                numericValuesOnly: !root.fact.typeIsString
                focus: root.setFocus && visible
                visible: root._useTextField
            }

            OBKComboBox {
                id: _comboBox
                objectName: "valueComboBox"
                Layout.fillWidth: true
                model: root.fact.enumStrings
                currentIndex: root.fact.enumIndex
                visible: root._hasCombo && !_manualEntry.checked
            }

            OBKButton {
                objectName: "resetToDefaultButton"
                text: qsTr("Reset To Default")
                visible: root.fact.defaultValueAvailable
                onClicked: {
                    root.fact.value = root.fact.defaultValue
                    root.fact.valueChanged(root.fact.value)
                    root.close()
                }
            }
        }

        Column {
            visible: root._editingAllowed && root._hasBitmask && !_manualEntry.checked
            spacing: ScreenTools.defaultDialogControlSpacing

            Repeater {
                id: _bitmaskRepeater
                model: root.fact.bitmaskStrings

                OBKCheckBox {
                    objectName: "bitmaskCheckBox_" + index
                    text: modelData
                    checked: (Number(root.fact.value) & Number(root.fact.bitmaskValues[index])) !== 0
                }
            }
        }

        OBKLabel {
            id: _validationError
            objectName: "validationErrorLabel"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: _palette.warningText
            visible: text !== ""
        }

        OBKCheckBox {
            id: _forceSave
            objectName: "forceSaveCheckBox"
            text: qsTr("Force save (dangerous!)")
            visible: false
        }

        OBKLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: root.fact.longDescription !== "" ? root.fact.longDescription : root.fact.shortDescription
        }

        OBKLabel {
            text: qsTr("Min: ") + root.fact.minString
            visible: !root.fact.minIsDefaultForType
        }

        OBKLabel {
            text: qsTr("Max: ") + root.fact.maxString
            visible: !root.fact.maxIsDefaultForType
        }

        OBKLabel {
            // The default is read only where there is one: asking for a missing one warns.
            text: root.fact.defaultValueAvailable ? qsTr("Default: ") + root.fact.defaultValueString : ""
            visible: root.fact.defaultValueAvailable
        }

        OBKLabel {
            text: qsTr("Vehicle reboot required after change")
            visible: root.fact.vehicleRebootRequired
        }

        OBKLabel {
            text: qsTr("Application restart required after change")
            visible: root.fact.obkRebootRequired
        }

        OBKLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Warning: Modifying values while vehicle is in flight can lead to vehicle instability and possible vehicle loss. ")
                  + qsTr("Make sure you know what you are doing and double-check your values before Save!")
            visible: root._vehicleParam
        }

        OBKCheckBox {
            id: _advancedCheckBox
            objectName: "advancedSettingsCheckBox"
            text: qsTr("Advanced settings")
            visible: root._allowForceEdit || (root._editingAllowed && (root.showRCToParam || root._hasCombo || root._hasBitmask))
        }

        OBKCheckBox {
            id: _forceEditCheckBox
            objectName: "forceEditCheckBox"
            text: qsTr("Force edit read-only param")
            visible: _advancedCheckBox.checked && root._allowForceEdit
        }

        OBKLabel {
            text: qsTr("Warning: This parameter is read-only. Force edit is enabled.")
            color: _palette.warningText
            visible: _forceEditCheckBox.checked
        }

        OBKCheckBox {
            id: _manualEntry
            objectName: "manualEntryCheckBox"
            text: qsTr("Manual Entry")
            visible: _advancedCheckBox.checked && root._editingAllowed && (root._hasCombo || root._hasBitmask)
            onClicked: _valueField.text = root.fact.valueString
        }

        OBKButton {
            objectName: "rcToParamButton"
            text: qsTr("Set RC to Param")
            visible: _advancedCheckBox.checked && root._editingAllowed && root.showRCToParam
            onClicked: {
                const component = Qt.createComponent("RCToParamDialog.qml")
                if (component.status === Component.Ready) {
                    component.createObject(root.parent, { tuningFact: root.fact }).open()
                } else {
                    console.warn("ParameterEditorDialog: RC to parameter binding is not available")
                }
            }
        }
    }
}
