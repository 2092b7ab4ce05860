import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// One visual item in the plan tree: its command, a menu of position actions, what keeps it from
// being ready, and, while it is current, the item's own editor.
Rectangle {
    id: root

    property var planView: null
    property var editorObject: null
    readonly property var missionItem: editorObject
    readonly property var _missionController: planView ? planView.missionController : null
    readonly property bool _current: !!missionItem && missionItem.isCurrentItem
    readonly property var _activeVehicle: Orbisk.multiVehicleManager.activeVehicle ?? null
    readonly property real _margin: ScreenTools.defaultFontPixelWidth / 2

    // The plan's items behind a landing (or return) that no landing start precedes, worked out
    // once for the plan by the panel that holds the editors.
    property var unreachableItems: []
    readonly property bool _unreachable: !!missionItem && !missionItem.homePosition
                                         && unreachableItems.indexOf(missionItem) >= 0

    objectName: missionItem ? "missionItemEditor_" + missionItem.sequenceNumber : "missionItemEditor"
    width: parent ? parent.width : 0
    height: _column.height + _margin * 2
    color: _current ? _palette.missionItemEditor : _palette.windowShade
    radius: _margin

    OBKPalette { id: _palette }

    MouseArea {
        anchors.fill: parent
        enabled: !root._current
        onClicked: root._missionController.setCurrentPlanViewSeqNum(root.missionItem.sequenceNumber, false)
    }

    ColumnLayout {
        id: _column
        x: root._margin
        y: root._margin
        width: root.width - root._margin * 2
        spacing: root._margin

        RowLayout {
            Layout.fillWidth: true
            OBKLabel {
                objectName: "missionItemEditorCommand"
                Layout.fillWidth: true
                text: root.missionItem ? root.missionItem.sequenceNumber + "  " + root.missionItem.commandName : ""
                // Beside the Command and menu buttons a name such as Region Of Interest takes a
                // second line rather than being cut.
                wrapMode: Text.WordWrap
                font.bold: root._current
            }
            OBKButton {
                objectName: "missionItemEditorCommandButton"
                visible: root._current && !!root.missionItem && root.missionItem.isSimpleItem
                         && !root.missionItem.isTakeoffItem && !root.missionItem.homePosition
                text: qsTr("Command")
                onClicked: _commandDialog.createObject(mainWindow.contentItem, {
                    vehicle: root.planView.planMasterController.controllerVehicle,
                    missionItem: root.missionItem,
                    map: root.planView.editorMap,
                    flyThroughCommandsAllowed: root._missionController.flyThroughCommandsAllowed
                }).open()
            }
            OBKButton {
                objectName: "missionItemEditorMenuButton"
                visible: root._current
                text: "\u2261"
                onClicked: _menu.open()

                Popup {
                    id: _menu
                    objectName: "missionItemEditorMenu"
                    // Opens leftwards from the button at the panel's right edge, inside the window.
                    x: parent.width - width
                    y: parent.height
                    padding: root._margin
                    // On the palette's window colour: on the default white the check box's label,
                    // drawn in the palette's text colour, was white on white in the dark palette.
                    background: Rectangle {
                        color: _palette.window
                        border.color: _palette.groupBorder
                        radius: root._margin
                    }
                    Column {
                        spacing: root._margin
                        OBKButton {
                            text: qsTr("Move to vehicle position")
                            enabled: !!root.missionItem && root.missionItem.specifiesCoordinate && !!root._activeVehicle
                                     && root._activeVehicle.coordinate.isValid
                            onClicked: { _menu.close(); root.missionItem.coordinate = root._activeVehicle.coordinate }
                        }
                        OBKButton {
                            text: qsTr("Move to previous item position")
                            enabled: !!root._missionController && root._missionController.previousCoordinate.isValid
                            onClicked: { _menu.close(); root.missionItem.coordinate = root._missionController.previousCoordinate }
                        }
                        OBKButton {
                            text: qsTr("Edit position...")
                            enabled: !!root.missionItem && root.missionItem.specifiesCoordinate
                            onClicked: {
                                _menu.close()
                                const dialog = _positionDialog.createObject(mainWindow.contentItem,
                                                                            { coordinate: root.missionItem.coordinate })
                                dialog.coordinateChanged.connect(() => root.missionItem.coordinate = dialog.coordinate)
                                dialog.open()
                            }
                        }
                        OBKCheckBox {
                            objectName: "missionItemEditorShowAllValues"
                            text: qsTr("Show all values")
                            visible: Orbisk.corePlugin.showAdvancedUI
                            enabled: !!root.missionItem && root.missionItem.isSimpleItem
                            checked: !!root.missionItem && root.missionItem.isSimpleItem && root.missionItem.rawEdit
                            onClicked: {
                                if (checked) {
                                    root.missionItem.rawEdit = true
                                } else if (root.missionItem.friendlyEditAllowed) {
                                    root.missionItem.rawEdit = false
                                } else {
                                    checked = true
                                    mainWindow._showMessageDialogWorker(mainWindow, qsTr("Mission Edit"),
                                        qsTr("You have made changes to the mission item which cannot be shown in Simple Mode"))
                                }
                            }
                        }
                        OBKLabel {
                            objectName: "missionItemEditorNumber"
                            enabled: false
                            text: root.missionItem ? qsTr("Item #%1").arg(root.missionItem.sequenceNumber) : ""
                        }
                    }
                }
            }
        }

        OBKLabel {
            objectName: "missionItemEditorNotReady"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            // The dark palette's warning red could hardly be read on the current item's blue-grey.
            color: root._current && _palette.globalTheme === OBKPalette.Dark ? _palette.colorYellow : _palette.warningText
            visible: !!root.missionItem && root.missionItem.readyForSaveState !== VisualMissionItem.ReadyForSave
            text: !root.missionItem ? ""
                  : root.missionItem.readyForSaveState === VisualMissionItem.NotReadyForSaveTerrain
                    ? qsTr("Incomplete: Waiting on terrain data.") : qsTr("Incomplete: Item not fully specified.")
        }

        OBKLabel {
            objectName: "missionItemEditorUnreachable"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: root._current && _palette.globalTheme === OBKPalette.Dark ? _palette.colorYellow : _palette.warningText
            visible: root._unreachable
            text: qsTr("Not flown: the vehicle lands before this item, and no landing start leads to it.")
        }

        Loader {
            id: _editorLoader
            Layout.fillWidth: true
            // An editor that was unloaded leaves no room behind.
            Layout.preferredHeight: active && item ? item.implicitHeight : 0
            visible: active
            active: root._current && !!root.missionItem && root.missionItem.editorQml !== ""
            source: active ? root.missionItem.editorQml : ""
            onLoaded: {
                if (item.missionItem !== undefined) {
                    item.missionItem = root.missionItem
                }
                if (item.planView !== undefined) {
                    item.planView = root.planView
                }
                if (item.masterController !== undefined) {
                    item.masterController = root.planView.planMasterController
                }
            }
        }
    }

    Component {
        id: _commandDialog
        MissionCommandDialog { }
    }
    Component {
        id: _positionDialog
        EditPositionDialog { }
    }
}
