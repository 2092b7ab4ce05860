import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Every palette colour of the chosen theme, in both colour groups, editable; the whole palette
// can be exported as text (and JSON imported) for designing a theme.
Rectangle {
    id: root
    objectName: "settingsPage_PaletteTest"
    color: _enabledPalette.window

    OBKPalette { id: _enabledPalette; colorGroupEnabled: true }
    OBKPalette { id: _disabledPalette; colorGroupEnabled: false }

    readonly property var _themes: [{ key: "light", theme: OBKPalette.Light }, { key: "dark", theme: OBKPalette.Dark }]
    readonly property real _fieldWidth: ScreenTools.defaultFontPixelWidth * 14

    // Colour text: "#rrggbb", or "#aarrggbb" when not opaque.
    function _colorText(value) {
        return String(value)
    }

    function _validColorText(text) {
        return /^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/.test(text)
    }

    // {"light": {"enabled": {...}, "disabled": {...}}, "dark": {...}}. Reading a theme means
    // making it the current one for a moment; the chosen one comes back at the end.
    function paletteObject() {
        const current = _enabledPalette.globalTheme
        const result = {}
        for (const entry of _themes) {
            _enabledPalette.globalTheme = entry.theme
            const enabled = {}
            const disabled = {}
            for (const name of _enabledPalette.colors) {
                enabled[name] = _colorText(_enabledPalette[name])
                disabled[name] = _colorText(_disabledPalette[name])
            }
            result[entry.key] = { enabled: enabled, disabled: disabled }
        }
        _enabledPalette.globalTheme = current
        return result
    }

    function exportText(form) {
        const palette = paletteObject()
        const names = _enabledPalette.colors
        if (form === "json") {
            return JSON.stringify(palette, null, 2)
        }
        const lines = []
        for (let i = 0; i < names.length; i++) {
            const name = names[i]
            const values = [palette.light.disabled[name], palette.light.enabled[name],
                            palette.dark.disabled[name], palette.dark.enabled[name]]
            if (form === "obk") {
                lines.push("DECLARE_OBK_COLOR(%1, \"%2\", \"%3\", \"%4\", \"%5\")".arg(name).arg(values[0]).arg(values[1])
                           .arg(values[2]).arg(values[3]))
            } else {
                lines.push((i === 0 ? "if" : "} else if") + " (colorName == QStringLiteral(\"" + name + "\")) {")
                lines.push("    colorInfo[OBKPalette::Light][OBKPalette::ColorGroupDisabled] = QColor(\"" + values[0] + "\");")
                lines.push("    colorInfo[OBKPalette::Light][OBKPalette::ColorGroupEnabled] = QColor(\"" + values[1] + "\");")
                lines.push("    colorInfo[OBKPalette::Dark][OBKPalette::ColorGroupDisabled] = QColor(\"" + values[2] + "\");")
                lines.push("    colorInfo[OBKPalette::Dark][OBKPalette::ColorGroupEnabled] = QColor(\"" + values[3] + "\");")
            }
        }
        if (form !== "obk" && names.length > 0) {
            lines.push("}")
        }
        return lines.join("\n")
    }

    // Writes the JSON form back into the palette; colours that are not valid text are left alone.
    function importJson(text) {
        let palette
        try {
            palette = JSON.parse(text)
        } catch (error) {
            return false
        }
        const current = _enabledPalette.globalTheme
        for (const entry of _themes) {
            const theme = palette[entry.key]
            if (!theme) {
                continue
            }
            _enabledPalette.globalTheme = entry.theme
            for (const group of [{ key: "enabled", palette: _enabledPalette }, { key: "disabled", palette: _disabledPalette }]) {
                const colors = theme[group.key] || {}
                for (const name of _enabledPalette.colors) {
                    if (typeof colors[name] === "string" && _validColorText(colors[name])) {
                        group.palette[name] = colors[name]
                    }
                }
            }
        }
        _enabledPalette.globalTheme = current
        return true
    }

    OBKFlickable {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelWidth
        contentHeight: _column.height
        contentWidth: _column.width
        clip: true

        ColumnLayout {
            id: _column
            spacing: ScreenTools.defaultFontPixelHeight / 2

            RowLayout {
                spacing: ScreenTools.defaultFontPixelWidth

                OBKButton {
                    objectName: "paletteTest_light"
                    text: qsTr("Light")
                    checkable: true
                    checked: _enabledPalette.globalTheme === OBKPalette.Light
                    onClicked: _enabledPalette.globalTheme = OBKPalette.Light
                }
                OBKButton {
                    objectName: "paletteTest_dark"
                    text: qsTr("Dark")
                    checkable: true
                    checked: _enabledPalette.globalTheme === OBKPalette.Dark
                    onClicked: _enabledPalette.globalTheme = OBKPalette.Dark
                }
                OBKButton {
                    objectName: "paletteTest_importExport"
                    text: qsTr("Import/Export")
                    onClicked: _importExport.open()
                }
            }

            GridLayout {
                objectName: "paletteTest_grid"
                columns: 5
                rowSpacing: 2
                columnSpacing: ScreenTools.defaultFontPixelWidth

                OBKLabel { text: qsTr("Color name") }
                OBKLabel { text: qsTr("Enabled"); Layout.columnSpan: 2 }
                OBKLabel { text: qsTr("Disabled"); Layout.columnSpan: 2 }

                Repeater {
                    model: _enabledPalette.colors

                    // One row per colour: name, then swatch and text for each group.
                    delegate: Repeater {
                        id: _colorRow
                        required property string modelData
                        readonly property string colorName: modelData
                        model: 5

                        delegate: Loader {
                            required property int index
                            readonly property var _palette: index < 3 ? _enabledPalette : _disabledPalette
                            readonly property string _groupKey: index < 3 ? "enabled" : "disabled"
                            sourceComponent: index === 0 ? _nameCell : (index % 2 === 1 ? _swatchCell : _textCell)

                            Component {
                                id: _nameCell
                                OBKLabel { text: _colorRow.colorName }
                            }
                            Component {
                                id: _swatchCell
                                ClickableColor {
                                    color: _palette[_colorRow.colorName]
                                    onColorSelected: (picked) => _palette[_colorRow.colorName] = picked
                                }
                            }
                            Component {
                                id: _textCell
                                OBKTextField {
                                    objectName: "paletteTest_" + _groupKey + "_" + _colorRow.colorName
                                    implicitWidth: root._fieldWidth
                                    text: root._colorText(_palette[_colorRow.colorName])
                                    onEditingFinished: {
                                        if (root._validColorText(text)) {
                                            _palette[_colorRow.colorName] = text
                                        }
                                        // Back to following the palette (typing replaced the binding).
                                        text = Qt.binding(() => root._colorText(_palette[_colorRow.colorName]))
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Popup {
        id: _importExport
        objectName: "paletteTest_importExportPopup"
        anchors.centerIn: parent
        width: root.width * 0.8
        height: root.height * 0.8
        modal: true

        property string form: "json"

        onOpened: _text.text = root.exportText(form)
        onFormChanged: _text.text = root.exportText(form)

        background: Rectangle { color: _enabledPalette.window; border.color: _enabledPalette.text }

        ColumnLayout {
            anchors.fill: parent
            spacing: ScreenTools.defaultFontPixelHeight / 2

            RowLayout {
                spacing: ScreenTools.defaultFontPixelWidth
                Repeater {
                    model: [{ text: qsTr("Json"), form: "json" }, { text: qsTr("OBK"), form: "obk" },
                            { text: qsTr("Custom Plugin"), form: "plugin" }]
                    OBKButton {
                        objectName: "paletteTest_form_" + modelData.form
                        text: modelData.text
                        checkable: true
                        checked: _importExport.form === modelData.form
                        onClicked: _importExport.form = modelData.form
                    }
                }
                Item { Layout.fillWidth: true }
                OBKButton {
                    objectName: "paletteTest_import"
                    text: qsTr("Import (Json Only)")
                    enabled: _importExport.form === "json" && _text.text.startsWith("{")
                    onClicked: root.importJson(_text.text)
                }
                OBKButton {
                    text: qsTr("Close")
                    onClicked: _importExport.close()
                }
            }

            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true

                TextArea {
                    id: _text
                    objectName: "paletteTest_text"
                    color: _enabledPalette.text
                    font.family: "monospace"
                    selectByMouse: true
                    wrapMode: TextEdit.NoWrap
                }
            }
        }
    }
}
