import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Sets up one cell of a telemetry grid: the fact it shows, its label and the
// value ranges that colour, fade or swap its icon.
OBKPopupDialog {
    id: root

    property var instrumentValueData: null

    readonly property var _data: instrumentValueData
    readonly property var _grid: _data && _data.factValueGrid ? _data.factValueGrid : null
    readonly property var _iconNames: _grid && _grid.iconNames ? _grid.iconNames : []
    readonly property real _fieldWidth: ScreenTools.defaultFontPixelWidth * 10
    // The range row whose icon the picker chooses; -1 for the label icon.
    property int _iconPickerRow: -1

    title: qsTr("Telemetry Display")
    buttons: Dialog.Close

    function _labelFromFact() {
        return _data.fact && _data.fact.shortDescription !== "" ? _data.fact.shortDescription : qsTr("Label")
    }

    function _setRangeValue(row, text) {
        const values = _data.rangeValues.slice()
        const number = parseFloat(text)
        if (!isNaN(number)) {
            values[row] = number
            _data.rangeValues = values
        }
    }

    function _setRangeEntry(listName, row, value) {
        const list = _data[listName].slice()
        list[row] = value
        _data[listName] = list
    }

    function _openIconPicker(row) {
        _iconPickerRow = row
        _iconPicker.open()
    }

    function _iconChosen(icon) {
        if (_iconPickerRow < 0) {
            _data.icon = icon
        } else {
            _setRangeEntry("rangeIcons", _iconPickerRow, icon)
        }
    }

    OBKLabel {
        objectName: "noVehicleText"
        visible: !root._data || !root._data.fact
        text: qsTr("Valuec requires a connected vehicle for setup.")
    }

    ColumnLayout {
        objectName: "instrumentValueEditor"
        visible: !!root._data && !!root._data.fact
        spacing: ScreenTools.defaultDialogControlSpacing

        SettingsGroupLayout {
            Layout.fillWidth: true
            heading: qsTr("Telemetry")

            LabelledComboBox {
                id: _groupCombo
                label: qsTr("Group")
                model: root._data ? root._data.factGroupNames : []
                currentIndex: root._data ? model.indexOf(root._data.factGroupName) : -1
                onActivated: (index) => {
                    root._data.setFact(model[index], "")
                }
            }
            LabelledComboBox {
                label: qsTr("Value")
                model: root._data ? root._data.factValueNames : []
                currentIndex: root._data ? model.indexOf(root._data.factName) : -1
                onActivated: (index) => {
                    root._data.setFact(root._data.factGroupName, model[index])
                    root._data.icon = ""
                    root._data.text = root._data.fact ? root._data.fact.shortDescription : ""
                }
            }
        }

        SettingsGroupLayout {
            Layout.fillWidth: true
            heading: qsTr("Label")

            RowLayout {
                OBKRadioButton {
                    objectName: "iconLabelRadio"
                    text: qsTr("Icon")
                    checked: !!root._data && root._data.icon !== ""
                    onClicked: {
                        root._data.icon = root._iconNames.length > 0 ? root._iconNames[0] : ""
                        root._data.text = ""
                    }
                }
                OBKColoredImage {
                    Layout.preferredHeight: ScreenTools.defaultFontPixelHeight
                    Layout.preferredWidth: Layout.preferredHeight
                    visible: !!root._data && root._data.icon !== ""
                    source: visible ? "/InstrumentValueIcons/" + root._data.icon : ""
                    color: _palette.text
                }
                OBKButton {
                    text: qsTr("Change")
                    visible: !!root._data && root._data.icon !== ""
                    onClicked: root._openIconPicker(-1)
                }
            }
            RowLayout {
                OBKRadioButton {
                    objectName: "textLabelRadio"
                    text: qsTr("Text")
                    checked: !!root._data && root._data.icon === ""
                    onClicked: {
                        root._data.icon = ""
                        root._data.text = root._labelFromFact()
                    }
                }
                OBKTextField {
                    objectName: "labelTextField"
                    text: root._data ? root._data.text : ""
                    enabled: !!root._data && root._data.icon === ""
                    onEditingFinished: root._data.text = text
                }
            }
            LabelledComboBox {
                label: qsTr("Size")
                visible: !!root._grid
                model: root._grid && root._grid.fontSizeNames ? root._grid.fontSizeNames : []
                currentIndex: root._grid ? Number(root._grid.fontSize) : 0
                onActivated: (index) => { root._grid.fontSize = index }
            }
            OBKCheckBoxSlider {
                text: qsTr("Show Units")
                checked: !!root._data && root._data.showUnits
                onClicked: root._data.showUnits = checked
            }
        }

        SettingsGroupLayout {
            Layout.fillWidth: true
            heading: qsTr("Value range")

            LabelledComboBox {
                label: qsTr("Type")
                model: root._data ? root._data.rangeTypeNames : []
                currentIndex: root._data ? root._data.rangeType : 0
                onActivated: (index) => { root._data.rangeType = index }
            }

            OBKLabel {
                Layout.fillWidth: true
                Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 50
                wrapMode: Text.WordWrap
                visible: text !== ""
                text: {
                    switch (root._data ? root._data.rangeType : 0) {
                    case InstrumentValueData.ColorRange:
                        return qsTr("Specify the color you want to apply based on value ranges. The color will be applied to the icon if available, otherwise to the value itself.")
                    case InstrumentValueData.OpacityRange:
                        return qsTr("Specify the icon opacity you want based on value ranges.")
                    case InstrumentValueData.IconSelectRange:
                        return qsTr("Specify the icon you want to display based on value ranges.")
                    default:
                        return ""
                    }
                }
            }

            Repeater {
                model: root._data && root._data.rangeType !== InstrumentValueData.NoRangeInfo ? root._data.rangeValues.length : 0

                RowLayout {
                    required property int index

                    OBKColoredImage {
                        Layout.preferredHeight: ScreenTools.defaultFontPixelHeight
                        Layout.preferredWidth: Layout.preferredHeight
                        source: "/res/TrashDelete.svg"
                        color: _palette.text
                        MouseArea { anchors.fill: parent; onClicked: root._data.removeRangeValue(index) }
                    }
                    OBKTextField {
                        Layout.preferredWidth: root._fieldWidth
                        text: root._data.rangeValues[index]
                        onEditingFinished: root._setRangeValue(index, text)
                    }
                    OBKCheckBox {
                        visible: root._data.rangeType === InstrumentValueData.ColorRange
                        checked: root._data.isValidColor(root._data.rangeColors[index])
                        onClicked: root._setRangeEntry("rangeColors", index, checked ? "green" : root._data.invalidColor())
                    }
                    ClickableColor {
                        visible: root._data.rangeType === InstrumentValueData.ColorRange
                        color: root._data.rangeColors[index] ?? "transparent"
                        onColorSelected: (chosen) => root._setRangeEntry("rangeColors", index, chosen)
                    }
                    OBKTextField {
                        Layout.preferredWidth: root._fieldWidth
                        visible: root._data.rangeType === InstrumentValueData.OpacityRange
                        text: root._data.rangeOpacities[index] ?? ""
                        onEditingFinished: {
                            const opacity = parseFloat(text)
                            if (!isNaN(opacity)) {
                                root._setRangeEntry("rangeOpacities", index, opacity)
                            }
                        }
                    }
                    OBKColoredImage {
                        Layout.preferredHeight: ScreenTools.defaultFontPixelHeight
                        Layout.preferredWidth: Layout.preferredHeight
                        visible: root._data.rangeType === InstrumentValueData.IconSelectRange
                        source: visible && root._data.rangeIcons[index] ? "/InstrumentValueIcons/" + root._data.rangeIcons[index] : ""
                        color: _palette.text
                        MouseArea { anchors.fill: parent; onClicked: root._openIconPicker(index) }
                    }
                }
            }

            OBKButton {
                text: qsTr("Add Row")
                visible: !!root._data && root._data.rangeType !== InstrumentValueData.NoRangeInfo
                onClicked: root._data.addRangeValue()
            }
        }
    }

    OBKPalette { id: _palette }

    Popup {
        id: _iconPicker
        objectName: "iconPicker"
        anchors.centerIn: Overlay.overlay
        modal: true

        ColumnLayout {
            OBKLabel { text: qsTr("Select Icon"); font.bold: true }
            OBKFlickable {
                Layout.preferredWidth: _iconGrid.width
                Layout.preferredHeight: Math.min(_iconGrid.height, ScreenTools.defaultFontPixelHeight * 20)
                contentHeight: _iconGrid.height
                clip: true

                GridLayout {
                    id: _iconGrid
                    columns: 10
                    columnSpacing: 0
                    rowSpacing: 0

                    Repeater {
                        model: root._iconNames

                        Rectangle {
                            required property string modelData
                            readonly property string _current: root._iconPickerRow < 0 ? (root._data ? root._data.icon : "")
                                                                                      : (root._data ? root._data.rangeIcons[root._iconPickerRow] : "")
                            Layout.preferredWidth: ScreenTools.minTouchPixels
                            Layout.preferredHeight: ScreenTools.minTouchPixels
                            color: modelData === _current ? _palette.text : "transparent"

                            OBKColoredImage {
                                anchors.fill: parent
                                anchors.margins: parent.width / 8
                                source: "/InstrumentValueIcons/" + modelData
                                color: modelData === parent._current ? _palette.window : _palette.text
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: {
                                    root._iconChosen(modelData)
                                    _iconPicker.close()
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
