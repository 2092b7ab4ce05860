import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Chooses the command of a mission item, category by category.
OBKPopupDialog {
    id: root

    property var vehicle
    property var missionItem
    property var map
    property bool flyThroughCommandsAllowed
    // The mission command tree the global object publishes.
    property var missionCommandTree: Orbisk.missionCommandTree ? Orbisk.missionCommandTree : null

    readonly property var _categories: missionCommandTree ? missionCommandTree.categoriesForVehicle(vehicle) : []

    title: qsTr("Select Mission Command")
    buttons: Dialog.Cancel

    OBKPalette { id: _palette; colorGroupEnabled: true }

    ColumnLayout {
        width: ScreenTools.defaultFontPixelWidth * 50
        spacing: ScreenTools.defaultFontPixelHeight / 2

        RowLayout {
            OBKLabel { text: qsTr("Category:") }
            OBKComboBox {
                id: _category
                objectName: "missionCommandDialog_category"
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 30
                model: root._categories
                currentIndex: root.missionItem ? Math.max(0, root._categories.indexOf(root.missionItem.category)) : 0
            }
        }

        Repeater {
            model: root.missionCommandTree && _category.currentText !== ""
                   ? root.missionCommandTree.getCommandsForCategory(root.vehicle, _category.currentText,
                                                                    root.flyThroughCommandsAllowed)
                   : []

            delegate: AbstractButton {
                id: _command
                objectName: "missionCommandDialog_command_" + modelData.command
                Layout.fillWidth: true
                hoverEnabled: true
                implicitHeight: _commandColumn.implicitHeight + ScreenTools.defaultFontPixelHeight / 2

                background: Rectangle {
                    color: _command.pressed || _command.hovered ? _palette.buttonHighlight : _palette.button
                }

                contentItem: ColumnLayout {
                    id: _commandColumn
                    spacing: 0
                    OBKLabel {
                        font.bold: true
                        color: _palette.buttonText
                        text: modelData.friendlyName
                    }
                    OBKLabel {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        color: _palette.buttonText
                        text: modelData.description
                    }
                }

                onClicked: {
                    if (root.map) {
                        root.missionItem.setMapCenterHintForCommandChange(root.map.center)
                    }
                    root.missionItem.command = modelData.command
                    root.close()
                }
            }
        }
    }
}
