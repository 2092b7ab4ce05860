import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window

import Orbisk
import Orbisk.Controls

// A row of instrument-value columns, each a grid of label and value cells.
// Unlocked, it shows an editing row and its cells open their editor on a click.
HorizontalFactValueGridTemplate {
    id: _root

    property bool settingsUnlocked: false

    // A value column shrinks to its widest current value at most this often, so
    // a value flickering between widths does not make the whole bar jitter.
    readonly property int _shrinkIntervalMsecs: 30000
    readonly property real _spacing: ScreenTools.defaultFontPixelWidth
    readonly property real _rowButtonWidth: ScreenTools.minTouchPixels
    readonly property real _rowButtonHeight: ScreenTools.minTouchPixels / 2
    // What the grid may grow into: the window it shows in, less the tool bar.
    readonly property var _window: Window.window
    readonly property real _roomWidth: _window ? _window.width : Screen.width
    readonly property real _roomHeight: (_window ? _window.height : Screen.height) - ScreenTools.toolbarHeight
    readonly property real _rowHeight: rowCount > 0 ? _columnsRow.height / rowCount : 0
    readonly property real _columnWidth: _columnsRow.count > 0 ? _columnsRow.width / _columnsRow.count : 0
    readonly property bool canRemoveRow: rowCount > 1
    readonly property bool canAddRow: _columnsRow.height + 2 * _rowHeight < _roomHeight
    readonly property bool canRemoveColumn: !!columns && columns.count > 1
    readonly property bool canAddColumn: _columnsRow.width + 2 * _columnWidth < _roomWidth

    implicitWidth: _layout.implicitWidth
    implicitHeight: _layout.implicitHeight
    width: implicitWidth
    height: implicitHeight

    // Yes applies the change; Cancel leaves the grid as it was.
    function _confirm(title, text, action) {
        Orbisk.showMessageDialog(_dialogParent(), title, text, Dialog.Yes | Dialog.Cancel, action)
    }

    function _dialogParent() {
        return _window && _window.contentItem ? _window.contentItem : _root
    }

    function _openDialog(component, properties) {
        const dialog = component.createObject(_dialogParent(), properties)
        if (!dialog) {
            console.warn("HorizontalFactValueGrid: failed to create dialog", component.errorString())
            return null
        }
        dialog.open()
        return dialog
    }

    function removeRow() {
        _confirm(qsTr("Remove Row"), qsTr("Remove the last row of values?"), () => _root.deleteLastRow())
    }

    function removeColumn() {
        _confirm(qsTr("Remove Column"), qsTr("Remove the last column of values?"), () => _root.deleteLastColumn())
    }

    function editCell(instrumentValueData) {
        return _openDialog(_editDialogComponent, { instrumentValueData: instrumentValueData })
    }

    function openPresets() {
        return _openDialog(_presetsDialogComponent, {})
    }

    ColumnLayout {
        id: _layout
        spacing: ScreenTools.defaultFontPixelHeight / 4

        RowLayout {
            id: _columnsRow
            objectName: "instrumentValueColumns"
            spacing: _root._spacing

            readonly property int count: _columnRepeater.count

            Repeater {
                id: _columnRepeater
                model: _root.columns

                GridLayout {
                    id: _column
                    objectName: "instrumentValueColumn"
                    Layout.alignment: Qt.AlignTop

                    required property var object
                    property real valueWidth: 0
                    property real _lastShrinkCheck: _root.clockMsecs()

                    // Grows at once to a wider value; shrinks to the widest current
                    // value only when the last check is long enough ago.
                    function noteValueWidth(width) {
                        const now = _root.clockMsecs()
                        if (now - _lastShrinkCheck > _root._shrinkIntervalMsecs) {
                            _lastShrinkCheck = now
                            let widest = 0
                            for (let row = 0; row < _valueRepeater.count; row++) {
                                const cell = _valueRepeater.itemAt(row)
                                if (cell) {
                                    widest = Math.max(widest, cell.contentWidth)
                                }
                            }
                            valueWidth = widest
                        } else if (width > valueWidth) {
                            valueWidth = width
                        }
                    }

                    flow: GridLayout.TopToBottom
                    rows: Math.max(1, _labelRepeater.count)
                    rowSpacing: 0
                    columnSpacing: ScreenTools.defaultFontPixelWidth / 2

                    Repeater {
                        id: _labelRepeater
                        model: _column.object

                        InstrumentValueLabel {
                            objectName: "instrumentValueLabelCell"
                            required property var object
                            Layout.alignment: Qt.AlignVCenter | Qt.AlignRight
                            instrumentValueData: object

                            // A handler, not an item: the cell's layout must not place it.
                            TapHandler {
                                enabled: _root.settingsUnlocked
                                onTapped: _root.editCell(parent.object)
                            }
                        }
                    }

                    Repeater {
                        id: _valueRepeater
                        model: _column.object

                        InstrumentValueValue {
                            objectName: "instrumentValueValueCell"
                            required property var object
                            Layout.alignment: Qt.AlignVCenter | Qt.AlignLeft
                            Layout.preferredWidth: _column.valueWidth
                            instrumentValueData: object
                            settingsUnlocked: _root.settingsUnlocked
                            onContentWidthChanged: _column.noteValueWidth(contentWidth)
                            Component.onCompleted: _column.noteValueWidth(contentWidth)

                            TapHandler {
                                enabled: _root.settingsUnlocked
                                onTapped: _root.editCell(parent.object)
                            }
                        }
                    }
                }
            }
        }

        RowLayout {
            objectName: "instrumentValueEditingRow"
            visible: _root.settingsUnlocked
            spacing: ScreenTools.defaultFontPixelWidth / 2

            OBKButton {
                objectName: "gridLockButton"
                iconSource: "qrc:/InstrumentValueIcons/lock-open.svg"
                onClicked: _root.settingsUnlocked = false
            }
            OBKButton {
                objectName: "gridPresetsButton"
                text: qsTr("Presets")
                onClicked: _root.openPresets()
            }
            OBKLabel { text: qsTr("Rows") }
            OBKButton {
                objectName: "gridRemoveRowButton"
                Layout.preferredWidth: _root._rowButtonWidth
                Layout.preferredHeight: _root._rowButtonHeight
                text: qsTr("-")
                enabled: _root.canRemoveRow
                onClicked: _root.removeRow()
            }
            OBKButton {
                objectName: "gridAddRowButton"
                Layout.preferredWidth: _root._rowButtonWidth
                Layout.preferredHeight: _root._rowButtonHeight
                text: qsTr("+")
                enabled: _root.canAddRow
                onClicked: _root.appendRow()
            }
            OBKLabel { text: qsTr("Columns") }
            OBKButton {
                objectName: "gridRemoveColumnButton"
                Layout.preferredWidth: _root._rowButtonWidth
                Layout.preferredHeight: _root._rowButtonHeight
                text: qsTr("-")
                enabled: _root.canRemoveColumn
                onClicked: _root.removeColumn()
            }
            OBKButton {
                objectName: "gridAddColumnButton"
                Layout.preferredWidth: _root._rowButtonWidth
                Layout.preferredHeight: _root._rowButtonHeight
                text: qsTr("+")
                enabled: _root.canAddColumn
                onClicked: _root.appendColumn()
            }
        }
    }

    Component {
        id: _editDialogComponent
        InstrumentValueEditDialog { }
    }

    Component {
        id: _presetsDialogComponent

        OBKPopupDialog {
            id: _presetsDialog
            objectName: "gridPresetsDialog"
            title: qsTr("Presets")
            buttons: Dialog.Close

            ColumnLayout {
                spacing: ScreenTools.defaultFontPixelHeight / 2

                Repeater {
                    model: _root.presetNames

                    RowLayout {
                        required property string modelData
                        Layout.fillWidth: true
                        spacing: ScreenTools.defaultFontPixelWidth

                        OBKButton {
                            objectName: "presetApply_" + parent.modelData
                            Layout.fillWidth: true
                            text: parent.modelData
                            onClicked: {
                                const name = parent.modelData
                                _root._confirm(qsTr("Apply Preset"),
                                               qsTr("Replace the current telemetry values with preset '%1'?").arg(name),
                                               () => _root.applyPreset(name))
                            }
                        }
                        OBKButton {
                            objectName: "presetDelete_" + parent.modelData
                            visible: _root.isUserPreset(parent.modelData)
                            text: qsTr("Delete")
                            onClicked: {
                                const name = parent.modelData
                                _root._confirm(qsTr("Delete Preset"), qsTr("Delete preset '%1'?").arg(name),
                                               () => _root.deletePreset(name))
                            }
                        }
                    }
                }

                RowLayout {
                    spacing: ScreenTools.defaultFontPixelWidth

                    OBKTextField {
                        id: _presetName
                        objectName: "presetNameField"
                        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 20
                        placeholderText: qsTr("New preset name")
                    }
                    OBKButton {
                        objectName: "presetSaveButton"
                        text: qsTr("Save current")
                        enabled: _presetName.text.trim() !== ""
                        onClicked: {
                            // A refused name stays in the field to be corrected.
                            if (_root.saveCurrentAsPreset(_presetName.text)) {
                                _presetName.text = ""
                            }
                        }
                    }
                }
            }
        }
    }
}
