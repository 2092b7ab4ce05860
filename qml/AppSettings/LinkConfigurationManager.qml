import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The links the operator saved, each with its state, and the dialog that adds or edits one.
// Every change goes through the link manager; nothing is stored before the dialog's "Save".
ColumnLayout {
    id: root
    spacing: ScreenTools.defaultFontPixelHeight / 2

    readonly property var _linkManager: Orbisk.linkManager
    readonly property var _typeStrings: _linkManager.linkTypeStrings

    // The configuration the dialog edits: a new one, or a copy of `_editedOriginal`.
    property var _editConfig: null
    property var _editedOriginal: null
    property var _pendingDelete: null

    // Leaving the page with the dialog open drops the unsaved configuration.
    Component.onDestruction: {
        if (_editConfig) {
            _linkManager.cancelConfigurationEditing(_editConfig)
        }
    }

    function _openNew() {
        const type = ScreenTools.isSerialAvailable ? 0 : 1
        _editedOriginal = null
        _editConfig = _linkManager.createConfiguration(type, "")
        _nameField.text = ""
        _showSwitches()
        _editDialog.open()
    }

    function _openEdit(config) {
        _editedOriginal = config
        _editConfig = _linkManager.startConfigurationEditing(config)
        _nameField.text = config.name
        _showSwitches()
        _editDialog.open()
    }

    function _showSwitches() {
        _autoConnect.checked = _editConfig ? _editConfig.autoConnect : false
        _highLatency.checked = _editConfig ? _editConfig.highLatency : false
    }

    function _changeType(type) {
        if (!_editConfig || type === _editConfig.linkType) {
            return
        }
        const previous = _editConfig
        _editConfig = _linkManager.createConfiguration(type, _nameField.text.trim())
        _linkManager.cancelConfigurationEditing(previous)
    }

    function _save() {
        const name = _nameField.text.trim()
        _nameError.text = name === "" ? qsTr("Enter a name for the link") : ""
        const form = _form.item
        const formValid = !form || typeof form.apply !== "function" || form.apply()
        if (_nameError.text !== "" || !formValid) {
            return
        }
        _editConfig.highLatency = _highLatency.checked
        _editConfig.autoConnect = _autoConnect.checked
        const config = _editConfig
        _editConfig = null
        if (_editedOriginal) {
            config.name = name
            _linkManager.endConfigurationEditing(_editedOriginal, config)
        } else {
            config.name = name
            config.dynamic = false
            _linkManager.endCreateConfiguration(config)
        }
        _editedOriginal = null
        _editDialog.close()
    }

    function _cancel() {
        if (_editConfig) {
            _linkManager.cancelConfigurationEditing(_editConfig)
        }
        _editConfig = null
        _editedOriginal = null
        _editDialog.close()
    }

    // A view rather than a repeater: with many saved links only the rows in sight are made.
    ListView {
        objectName: "commLinkList"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, ScreenTools.defaultFontPixelHeight * 24)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root._linkManager.linkConfigurations

        delegate: RowLayout {
            id: _row
            required property var object
            readonly property bool live: object.link !== null

            objectName: "commLink_" + object.name
            width: ListView.view.width
            height: visible ? implicitHeight : 0
            // Links the program made by itself (auto-connect, forwarding) are not the operator's to edit.
            visible: !object.dynamic
            spacing: ScreenTools.defaultFontPixelWidth

            OBKLabel {
                Layout.fillWidth: true
                text: _row.object.name
                elide: Text.ElideRight
            }
            OBKLabel {
                objectName: "commLinkState_" + _row.object.name
                text: _row.live ? qsTr("Connected") : (_row.object.linkActive ? qsTr("Connecting") : qsTr("Disconnected"))
            }
            OBKButton {
                objectName: "commLinkEdit_" + _row.object.name
                text: qsTr("Edit")
                enabled: !_row.live
                onClicked: root._openEdit(_row.object)
            }
            OBKButton {
                objectName: "commLinkDelete_" + _row.object.name
                text: qsTr("Delete")
                onClicked: {
                    root._pendingDelete = _row.object
                    _deleteDialog.open()
                }
            }
            OBKButton {
                objectName: "commLinkConnect_" + _row.object.name
                text: _row.object.linkActive ? qsTr("Disconnect") : qsTr("Connect")
                onClicked: _row.object.linkActive ? root._linkManager.disconnectLinkConfiguration(_row.object)
                                                  : root._linkManager.createConnectedLink(_row.object)
            }
        }
    }

    OBKButton {
        objectName: "commLinkAdd"
        text: qsTr("Add")
        onClicked: root._openNew()
    }

    Popup {
        id: _editDialog
        objectName: "commLinkDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width * 0.9 : 600, ScreenTools.defaultFontPixelWidth * 80)
        height: Math.min(parent ? parent.height * 0.9 : 600,
                         _dialogColumn.implicitHeight + _dialogButtons.implicitHeight + _dialogColumn.spacing + padding * 2)
        modal: true
        closePolicy: Popup.NoAutoClose
        padding: ScreenTools.defaultFontPixelHeight

        background: Rectangle { color: _palette.window; border.color: _palette.groupBorder; radius: ScreenTools.defaultFontPixelHeight / 4 }

        OBKPalette { id: _palette; colorGroupEnabled: true }

        // The form scrolls; Save and Cancel stay in view below it (a long form, Bluetooth's, pushed
        // them past the dialog's edge).
        ColumnLayout {
            anchors.fill: parent
            spacing: _dialogColumn.spacing

            OBKFlickable {
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: _dialogColumn.implicitHeight
                clip: true

                ColumnLayout {
                    id: _dialogColumn
                    width: _editDialog.availableWidth
                    spacing: ScreenTools.defaultFontPixelHeight / 2

                    OBKLabel {
                        text: root._editedOriginal ? qsTr("Edit Link") : qsTr("Add New Link")
                        font.pointSize: ScreenTools.mediumFontPointSize
                    }

                    // One grid: in two rows the name's field and the type's box began at each label's end.
                    // Cells placed by hand: a hidden item gives up its cell and the next would take it.
                    GridLayout {
                        Layout.fillWidth: true
                        columnSpacing: ScreenTools.defaultFontPixelWidth
                        OBKLabel { Layout.row: 0; Layout.column: 0; text: qsTr("Name") }
                        OBKTextField {
                            id: _nameField
                            objectName: "commLinkNameField"
                            Layout.row: 0
                            Layout.column: 1
                            Layout.columnSpan: _nameError.visible ? 1 : 2
                            Layout.fillWidth: true
                            onTextEdited: _nameError.text = ""
                        }
                        OBKLabel {
                            id: _nameError
                            objectName: "commLinkNameFieldError"
                            Layout.row: 0
                            Layout.column: 2
                            visible: text !== ""
                            color: "red"
                        }

                        OBKLabel { Layout.row: 1; Layout.column: 0; text: qsTr("Type") }
                        OBKComboBox {
                            objectName: "commLinkTypeCombo"
                            Layout.row: 1
                            Layout.column: 1
                            Layout.fillWidth: true
                            Layout.columnSpan: 2
                            // The type of a saved link stays; a new one may be any the build knows.
                            enabled: root._editedOriginal === null
                            model: root._typeStrings
                            currentIndex: root._editConfig ? root._editConfig.linkType : 0
                            onActivated: (index) => root._changeType(index)
                        }
                    }

                    OBKCheckBoxSlider {
                        id: _autoConnect
                        objectName: "commLinkAutoConnect"
                        Layout.fillWidth: true
                        text: qsTr("Automatically Connect on Start")
                    }
                    OBKCheckBoxSlider {
                        id: _highLatency
                        objectName: "commLinkHighLatency"
                        Layout.fillWidth: true
                        text: qsTr("High Latency")
                    }

                    OBKLabel {
                        text: root._editConfig ? root._editConfig.settingsTitle : ""
                        font.bold: true
                    }
                    Loader {
                        id: _form
                        objectName: "commLinkForm"
                        Layout.fillWidth: true
                        // Each type names its own form; the copy it edits is dropped on "Cancel".
                        function _load() {
                            if (root._editConfig) {
                                setSource("qrc:/qml/Orbisk/AppSettings/" + root._editConfig.settingsURL,
                                          { linkConfig: root._editConfig })
                            } else {
                                source = ""
                            }
                        }
                        Connections {
                            target: root
                            function on_EditConfigChanged() { _form._load() }
                        }
                    }
                }
            }

            RowLayout {
                id: _dialogButtons
                Layout.alignment: Qt.AlignRight
                spacing: ScreenTools.defaultFontPixelWidth
                OBKButton {
                    objectName: "commLinkSave"
                    text: qsTr("Save")
                    onClicked: root._save()
                }
                OBKButton {
                    objectName: "commLinkCancel"
                    text: qsTr("Cancel")
                    onClicked: root._cancel()
                }
            }
        }
    }

    Popup {
        id: _deleteDialog
        objectName: "commLinkDeleteDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        padding: ScreenTools.defaultFontPixelHeight

        background: Rectangle { color: _palette.window; border.color: _palette.groupBorder; radius: ScreenTools.defaultFontPixelHeight / 4 }

        ColumnLayout {
            spacing: ScreenTools.defaultFontPixelHeight / 2
            OBKLabel {
                text: root._pendingDelete ? qsTr("Delete the link \"%1\"?").arg(root._pendingDelete.name) : ""
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                OBKButton {
                    objectName: "commLinkDeleteConfirm"
                    text: qsTr("Delete")
                    onClicked: {
                        if (root._pendingDelete) {
                            root._linkManager.removeConfiguration(root._pendingDelete)
                        }
                        root._pendingDelete = null
                        _deleteDialog.close()
                    }
                }
                OBKButton {
                    objectName: "commLinkDeleteCancel"
                    text: qsTr("Cancel")
                    onClicked: {
                        root._pendingDelete = null
                        _deleteDialog.close()
                    }
                }
            }
        }
    }
}
