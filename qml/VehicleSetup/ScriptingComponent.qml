import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The vehicle's Lua scripts in /APM/scripts/: listed, uploaded, downloaded and deleted over
// MAVLink FTP. Names the vehicle lists are used only when they are plain file names.
SetupPage {
    id: root
    objectName: "scriptingComponent"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent

        ColumnLayout {
            id: _page
            width: root.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight

            readonly property string _folder: "/APM/scripts/"
            FactPanelController { id: _params }
            readonly property var _enable: _params.parameterExists(-1, "SCR_ENABLE") ? _params.getParameterFact(-1, "SCR_ENABLE", false) : null
            readonly property bool _enabled: !!_enable && _enable.rawValue !== 0
            property string _status: ""
            property string _selected: ""

            // Files ("F" entries) by name, up to the first tab.
            readonly property var _names: _ftp.directoryEntries.filter(entry => entry.startsWith("F"))
                                                               .map(entry => entry.substring(1).split("\t")[0])
            readonly property var _scripts: _names.filter(name => root.vehicleComponent && root.vehicleComponent.plainScriptName(name))
            readonly property string _refused: _names.find(name => !root.vehicleComponent || !root.vehicleComponent.plainScriptName(name)) || ""

            function _list() {
                if (_enabled) {
                    _ftp.listDirectory(_folder)
                }
            }

            FTPController {
                id: _ftp
                onUploadComplete: (path, error) => { _page._status = error !== "" ? error : qsTr("Upload succeeded: %1").arg(path); if (error === "") _page._list() }
                onDownloadComplete: (path, error) => _page._status = error !== "" ? error : qsTr("Download succeeded: %1").arg(path)
                onDeleteComplete: (path, error) => { _page._status = error !== "" ? error : qsTr("Delete succeeded: %1").arg(path); if (error === "") _page._list() }
            }

            Component.onCompleted: _list()
            on_EnabledChanged: {
                if (_enabled) {
                    // Later: the change may come while the row's binding reads _enabled, and the
                    // listing's busy state feeds that same binding.
                    Qt.callLater(_list)
                } else {
                    _status = ""
                }
            }

            OBKLabel {
                visible: !_page._enable
                text: qsTr("Scripting is not supported by this version of firmware.")
            }

            // At its own width: stretched across the page, the switch stood a window's width from its label.
            FactCheckBoxSlider {
                objectName: "scripting_enable"
                visible: !!_page._enable
                text: qsTr("Enable Scripting")
                fact: _page._enable
            }

            RowLayout {
                objectName: "scripting_row"
                visible: !!_page._enable
                enabled: !_ftp.busy && _page._enabled
                spacing: ScreenTools.defaultFontPixelWidth

                OBKButton {
                    text: qsTr("Upload")
                    onClicked: _uploadDialog.openForLoad()
                }
                Repeater {
                    model: _page._scripts
                    RowLayout {
                        required property string modelData
                        OBKButton {
                            objectName: "scripting_script_" + modelData
                            text: modelData
                            checkable: true
                            checked: _page._selected === modelData
                            onClicked: _page._selected = checked ? modelData : ""
                        }
                        OBKButton {
                            visible: _page._selected === modelData
                            text: qsTr("Download")
                            onClicked: {
                                _downloadDialog.script = modelData
                                _downloadDialog.openForLoad()
                            }
                        }
                        OBKButton {
                            visible: _page._selected === modelData
                            text: qsTr("Delete")
                            onClicked: _deleteFactory.open({ script: modelData })
                        }
                    }
                }
            }

            OBKLabel {
                objectName: "scripting_refused"
                visible: _page._refused !== ""
                color: _palette.warningText
                text: qsTr("A script with the unusable name \"%1\" is not shown.").arg(_page._refused)
                textFormat: Text.PlainText
            }
            OBKPalette { id: _palette }

            RowLayout {
                visible: _ftp.busy
                OBKLabel { text: qsTr("Transferring... %1%").arg(Math.round(_ftp.progress * 100)) }
                OBKButton { text: qsTr("Cancel Operation"); onClicked: _ftp.cancelActiveOperation() }
            }

            OBKLabel {
                objectName: "scripting_status"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: _page._status
            }

            OBKFileDialog {
                id: _uploadDialog
                title: qsTr("Select Lua script to upload")
                folder: Orbisk.settingsManager.appSettings.missionSavePath
                nameFilters: [qsTr("Lua Scripts (*.lua)"), qsTr("All Files (*)")]
                onAcceptedForLoad: (file) => {
                    let name = file.substring(Math.max(file.lastIndexOf("/"), file.lastIndexOf("\\")) + 1)
                    if (!name.toLowerCase().endsWith(".lua")) {
                        name += ".lua"
                    }
                    if (!_ftp.uploadFile(file, _page._folder + name)) {
                        _messages.open({ title: qsTr("Lua Upload"), text: _ftp.errorString !== "" ? _ftp.errorString : qsTr("Upload failed") })
                    }
                    close()
                }
            }

            OBKFileDialog {
                id: _downloadDialog
                property string script
                title: qsTr("Download %1").arg(script)
                selectFolder: true
                defaultSuffix: "lua"
                folder: Orbisk.settingsManager.appSettings.missionSavePath
                onAcceptedForLoad: (folder) => {
                    if (!root.vehicleComponent.plainScriptName(script)
                            || !_ftp.downloadFile(_page._folder + script, folder, script)) {
                        _messages.open({ title: qsTr("Lua Download"), text: _ftp.errorString !== "" ? _ftp.errorString : qsTr("Download failed") })
                    }
                    close()
                }
            }

            OBKPopupDialogFactory { id: _messages; dialogComponent: Component { OBKSimpleMessageDialog { } } }
            OBKPopupDialogFactory {
                id: _deleteFactory
                dialogComponent: Component {
                    OBKSimpleMessageDialog {
                        property string script
                        title: qsTr("Delete Lua Script")
                        text: qsTr("Are you sure you want to delete the script \"%1\"? This action cannot be undone.").arg(script)
                        buttons: Dialog.Ok | Dialog.Cancel
                        acceptFunction: function() {
                            if (!root.vehicleComponent.plainScriptName(script) || !_ftp.deleteFile(_page._folder + script)) {
                                _messages.open({ title: qsTr("Lua Delete"), text: _ftp.errorString !== "" ? _ftp.errorString : qsTr("Delete failed") })
                            }
                        }
                    }
                }
            }
        }
    }
}
