import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQml.Models

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The parameter page: categories and groups on the left, the chosen group's
// parameters (or the search results) on the right.
Item {
    id: root
    objectName: "parameterEditor"

    property alias controller: _controller
    readonly property var _vehicle: _controller.vehicle
    readonly property bool _searching: _controller.searchText !== "" || _controller.showModifiedOnly
                                       || _controller.showFavoritesOnly
    readonly property string _fileExtension: Orbisk.settingsManager.appSettings.parameterFileExtension

    OBKPalette { id: _palette; colorGroupEnabled: enabled }

    ParameterEditorController { id: _controller }

    function _confirm(title, text, action) {
        Orbisk.showMessageDialog(root, title, text, Dialog.Cancel | Dialog.Reset, action)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelWidth
        spacing: ScreenTools.defaultFontPixelHeight / 2

        RowLayout {
            Layout.fillWidth: true
            spacing: ScreenTools.defaultFontPixelWidth

            OBKLabel { text: qsTr("Search") }

            OBKTextField {
                id: _searchField
                objectName: "parameterEditor_searchField"
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 25
                onTextChanged: _controller.searchText = text
            }

            OBKButton {
                objectName: "parameterEditor_clearButton"
                text: qsTr("Clear")
                onClicked: {
                    if (ScreenTools.isMobile) {
                        Qt.inputMethod.hide()
                    }
                    _clearTimer.start()
                }
            }

            Timer {
                id: _clearTimer
                interval: 100
                onTriggered: _searchField.text = ""
            }

            OBKCheckBox {
                objectName: "parameterEditor_hideReadOnly"
                text: qsTr("Hide read-only")
                checked: _controller.hideReadOnly
                onClicked: _controller.hideReadOnly = checked
            }

            Item { Layout.fillWidth: true }

            OBKButton {
                id: _toolsButton
                objectName: "parameterEditor_toolsButton"
                text: qsTr("Tools")
                onClicked: _toolsMenu.open()

                // Opens under its button, wherever the pointer is.
                OBKMenu {
                    id: _toolsMenu
                    objectName: "parameterEditor_toolsMenu"
                    y: _toolsButton.height
                    // As wide as its longest entry: the stock menu keeps a fixed width and cut
                    // "Reset to vehicle's configuration defaults" short.
                    width: {
                        let widest = 0
                        for (let i = 0; i < count; ++i) {
                            const entry = itemAt(i)
                            if (entry) {
                                widest = Math.max(widest, entry.implicitWidth)
                            }
                        }
                        return Math.max(implicitWidth, widest + leftPadding + rightPadding)
                    }

                    OBKMenuItem {
                        objectName: "parameterEditor_toolRefresh"
                        text: qsTr("Refresh")
                        onTriggered: _controller.refresh()
                    }
                    OBKMenuItem {
                        objectName: "parameterEditor_toolResetDefaults"
                        text: qsTr("Reset all to firmware's defaults")
                        onTriggered: root._confirm(qsTr("Reset All"),
                                                   qsTr("Select Reset to reset all parameters to their defaults.\n\nNote that this will also completely reset everything, including UAVCAN nodes, all vehicle settings, setup and calibrations."),
                                                   () => _controller.resetAllToDefaults())
                    }
                    // Present only where the firmware has a vehicle configuration to go back to. It is put into the
                    // menu and taken out of it rather than hidden: a hidden entry left a gap that clicks could fall
                    // through to the entry after it.
                    Instantiator {
                        model: root._vehicle && !root._vehicle.apmFirmware ? 1 : 0
                        delegate: OBKMenuItem {
                            objectName: "parameterEditor_toolResetVehicleConfiguration"
                            text: qsTr("Reset to vehicle's configuration defaults")
                            onTriggered: root._confirm(qsTr("Reset All"),
                                                       qsTr("Select Reset to reset all parameters to the vehicle's configuration defaults."),
                                                       () => _controller.resetAllToVehicleConfiguration())
                        }
                        onObjectAdded: (index, object) => _toolsMenu.insertItem(2, object)
                        onObjectRemoved: (index, object) => _toolsMenu.removeItem(object)
                    }
                    OBKMenuSeparator { }
                    OBKMenuItem {
                        objectName: "parameterEditor_toolLoadFromFile"
                        text: qsTr("Load from file for review...")
                        onTriggered: {
                            _fileDialog.title = qsTr("Load Parameters")
                            _fileDialog.openForLoad()
                        }
                    }
                    OBKMenuItem {
                        objectName: "parameterEditor_toolSaveToFile"
                        text: qsTr("Save to file...")
                        onTriggered: {
                            _fileDialog.title = qsTr("Save Parameters")
                            _fileDialog.openForSave()
                        }
                    }
                    OBKMenuSeparator { }
                    OBKMenuItem {
                        objectName: "parameterEditor_toolClearFavorites"
                        text: qsTr("Clear all favorites")
                        onTriggered: _controller.clearAllFavorites()
                    }
                    // PX4 keeps the parameter-to-RC bindings; added and removed like the entry above.
                    Instantiator {
                        model: root._vehicle && root._vehicle.px4Firmware ? 1 : 0
                        delegate: OBKMenuItem {
                            objectName: "parameterEditor_toolClearRCToParam"
                            text: qsTr("Clear all RC to Param")
                            onTriggered: root._vehicle.clearAllParamMapRC()
                        }
                        onObjectAdded: (index, object) => {
                            for (let i = 0; i < _toolsMenu.count; ++i) {
                                if (_toolsMenu.itemAt(i) === _rebootItem) {
                                    _toolsMenu.insertItem(i, object)
                                    return
                                }
                            }
                        }
                        onObjectRemoved: (index, object) => _toolsMenu.removeItem(object)
                    }
                    OBKMenuItem {
                        id: _rebootItem
                        objectName: "parameterEditor_toolReboot"
                        text: qsTr("Reboot Vehicle")
                        onTriggered: Orbisk.showMessageDialog(root, qsTr("Reboot Vehicle"), qsTr("Select Ok to reboot vehicle."),
                                                              Dialog.Cancel | Dialog.Ok, () => root._vehicle.rebootVehicle())
                    }
                }
            }
        }

        OBKTabBar {
            id: _tabBar
            objectName: "parameterEditor_tabBar"
            Layout.fillWidth: true
            onCurrentIndexChanged: {
                _controller.showModifiedOnly = currentIndex === 1
                _controller.showFavoritesOnly = currentIndex === 2
            }

            OBKTabButton { objectName: "parameterEditor_tabFull"; text: qsTr("Full List") }
            OBKTabButton { objectName: "parameterEditor_tabModified"; text: qsTr("Modified") }
            OBKTabButton { objectName: "parameterEditor_tabFavorites"; text: qsTr("Favorites") }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: ScreenTools.defaultFontPixelWidth

            OBKFlickable {
                objectName: "parameterEditor_groupList"
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 25
                Layout.fillHeight: true
                contentHeight: _groupColumn.height
                clip: true
                visible: !root._searching

                Column {
                    id: _groupColumn
                    width: parent.width

                    Repeater {
                        model: _controller.categories

                        Column {
                            id: _categoryColumn
                            required property var object
                            readonly property bool _current: _controller.currentCategory === object
                            width: _groupColumn.width

                            SectionHeader {
                                objectName: "parameterEditor_category_" + _categoryColumn.object.name
                                width: parent.width
                                text: _categoryColumn.object.name
                                checked: _categoryColumn._current
                                onClicked: _controller.currentCategory = _categoryColumn.object
                            }

                            Repeater {
                                model: _categoryColumn._current ? _categoryColumn.object.groups : null

                                OBKButton {
                                    required property var object
                                    objectName: "parameterEditor_group_" + object.name
                                    width: _categoryColumn.width
                                    height: ScreenTools.defaultFontPixelHeight * 2
                                    text: object.name
                                    // Long group names take the button's second line.
                                    wrapMode: Text.WordWrap
                                    checkable: true
                                    checked: _controller.currentGroup === object
                                    onClicked: _controller.currentGroup = object
                                }
                            }
                        }
                    }
                }
            }

            ListView {
                id: _table
                objectName: "parameterEditor_table"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: _controller.parameters
                onModelChanged: positionViewAtBeginning()
                boundsBehavior: Flickable.StopAtBounds

                delegate: Rectangle {
                    id: _row
                    required property int index
                    required property var fact
                    objectName: "parameterEditor_row_" + fact.name
                    width: _table.width
                    height: _rowLayout.implicitHeight + ScreenTools.defaultFontPixelHeight / 2
                    color: index % 2 ? _palette.windowShade : "transparent"
                    border.width: 1
                    border.color: _palette.groupBorder

                    RowLayout {
                        id: _rowLayout
                        anchors.fill: parent
                        anchors.leftMargin: ScreenTools.defaultFontPixelWidth / 2
                        spacing: ScreenTools.defaultFontPixelWidth

                        OBKCheckBox {
                            objectName: "parameterEditor_favorite_" + _row.fact.name
                            checked: _controller.favoriteParameterNames.indexOf(_row.fact.name) !== -1
                            onClicked: _controller.toggleFavorite(_row.fact.name)
                        }

                        // Room for a whole name (sixteen capitals at most) and its lock, and for a
                        // value such as an enum's longer names.
                        Row {
                            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 26
                            spacing: ScreenTools.defaultFontPixelWidth / 2

                            OBKLabel { text: _row.fact.name }

                            OBKColoredImage {
                                width: ScreenTools.defaultFontPixelHeight
                                height: width
                                source: "qrc:/InstrumentValueIcons/lock-closed.svg"
                                color: _palette.text
                                visible: _row.fact.readOnly
                            }
                        }

                        OBKLabel {
                            objectName: "parameterEditor_value_" + _row.fact.name
                            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 24
                            elide: Text.ElideRight
                            text: {
                                const fact = _row.fact
                                if (fact.enumStrings.length === 0) {
                                    return fact.valueString + (fact.units !== "" ? " " + fact.units : "")
                                }
                                return fact.bitmaskStrings.length > 0 ? fact.selectedBitmaskStrings.join(",")
                                                                      : fact.enumStringValue
                            }
                            font.bold: _row.fact.defaultValueAvailable && !_row.fact.valueEqualsDefault
                            color: font.bold ? _palette.modifiedParamValue : _palette.text
                        }

                        OBKLabel {
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            text: _row.fact.shortDescription
                        }
                    }

                    MouseArea {
                        // Every cell but the favourite box opens the editor.
                        anchors.fill: parent
                        anchors.leftMargin: ScreenTools.defaultFontPixelHeight * 2
                        onClicked: _editorFactory.open({ fact: _row.fact,
                                                         showRCToParam: root._vehicle && root._vehicle.px4Firmware })
                    }
                }
            }
        }
    }

    OBKPopupDialogFactory {
        id: _editorFactory
        dialogComponent: Component { ParameterEditorDialog { } }
    }

    OBKPopupDialogFactory {
        id: _diffDialogFactory
        dialogComponent: Component { ParameterDiffDialog { paramController: _controller } }
    }

    OBKFileDialog {
        id: _fileDialog
        folder: Orbisk.settingsManager.appSettings.parameterSavePath
        nameFilters: [qsTr("Parameter Files (*.%1)").arg(root._fileExtension),
                      qsTr("Two-column Parameter Files (*.param)"), qsTr("All Files (*)")]
        defaultSuffix: root._fileExtension
        onAcceptedForSave: (file) => {
            _controller.saveToFile(file)
            close()
        }
        onAcceptedForLoad: (file) => {
            close()
            if (_controller.buildDiffFromFile(file)) {
                _diffDialogFactory.open()
            }
        }
    }
}
