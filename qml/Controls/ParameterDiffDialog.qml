import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// A parameter file's differences against the vehicle; Ok sends the selected rows.
OBKPopupDialog {
    id: root

    required property var paramController

    readonly property bool _multipleComponents: paramController.diffMultipleComponents
    readonly property int _changed: paramController.diffSendableCount
    readonly property bool _canSend: _changed > 0

    title: qsTr("Load Parameters")
    buttons: _canSend ? (Dialog.Ok | Dialog.Cancel) : Dialog.Cancel
    acceptButtonEnabled: paramController.diffSelectedCount > 0

    onAccepted: paramController.sendDiff()
    Component.onDestruction: paramController.clearDiff()

    function _summary() {
        const c = paramController
        const clauses = []
        if (c.diffSendableCount > 0) {
            clauses.push(c.diffNoVehicleCount > 0
                         ? qsTr("%1 will be changed (including %2 not currently on the Vehicle)").arg(c.diffSendableCount).arg(c.diffNoVehicleCount)
                         : qsTr("%1 will be changed").arg(c.diffSendableCount))
        }
        if (c.diffUnchangedCount > 0) {
            clauses.push(c.diffUnchangedCount === 1 ? qsTr("1 already matches the Vehicle")
                                                    : qsTr("%1 already match the Vehicle").arg(c.diffUnchangedCount))
        }
        if (c.diffReadOnlyCount > 0) {
            clauses.push(c.diffReadOnlyCount === 1 ? qsTr("1 read-only parameter will not be sent")
                                                   : qsTr("%1 read-only parameters will not be sent").arg(c.diffReadOnlyCount))
        }
        if (c.diffMissingParams.length > 0) {
            clauses.push(qsTr("%1 not found on the Vehicle and cannot be sent").arg(c.diffMissingParams.length))
        }
        const parsed = c.diffParsedCount
        if (clauses.length === 0) {
            return parsed === 1 ? qsTr("Loaded 1 parameter from file.") : qsTr("Loaded %1 parameters from file.").arg(parsed)
        }
        const joined = clauses.join(", ")
        return parsed === 1 ? qsTr("Loaded 1 parameter from file: %1.").arg(joined)
                            : qsTr("Loaded %1 parameters from file: %2.").arg(parsed).arg(joined)
    }

    function _rowKey(row) {
        return (_multipleComponents ? row.componentId + "_" : "") + row.name
    }

    function _setAll(load) {
        for (let i = 0; i < paramController.diffList.count; i++) {
            const row = paramController.diffList.get(i)
            if (!row.cannotSend) {
                row.load = load
            }
        }
    }

    OBKPalette { id: _palette; colorGroupEnabled: true }

    ColumnLayout {
        width: Math.min(root.maxContentAvailableWidth, ScreenTools.defaultFontPixelWidth * 90)
        spacing: ScreenTools.defaultDialogControlSpacing

        OBKLabel {
            objectName: "diffSummaryLabel"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: root._summary()
        }

        OBKLabel {
            objectName: "diffOkHintLabel"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Click 'Ok' to update the parameters below on the Vehicle.")
            visible: root._canSend
        }

        // A row per parameter, made only while in view: a file of a vehicle's every parameter
        // opens as fast as one of a few. Header and rows share the column widths.
        Item {
            id: _columns
            Layout.fillWidth: true
            implicitHeight: _header.height

            readonly property real spacing: ScreenTools.defaultFontPixelWidth
            readonly property real checkWidth: _checkAll.implicitWidth
            readonly property real compWidth: root._multipleComponents ? ScreenTools.defaultFontPixelWidth * 8 : 0
            readonly property real nameWidth: ScreenTools.defaultFontPixelWidth * 18
            // The scroll bar's room is kept on the right of every row.
            readonly property real valueWidth: Math.max(ScreenTools.defaultFontPixelWidth * 10,
                                                        (width - ScreenTools.defaultFontPixelWidth * 2 - checkWidth - nameWidth
                                                         - (root._multipleComponents ? compWidth + spacing : 0) - spacing * 3) / 2)

            Row {
                id: _header
                spacing: _columns.spacing

                OBKCheckBox {
                    id: _checkAll
                    objectName: "diffCheckAllCheckbox"
                    checked: paramController.diffSelectedCount > 0
                             && paramController.diffSelectedCount === root._changed
                    onClicked: root._setAll(checked)
                }
                OBKLabel {
                    width: _columns.compWidth
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Comp ID")
                    visible: root._multipleComponents
                }
                OBKLabel { width: _columns.nameWidth; anchors.verticalCenter: parent.verticalCenter; text: qsTr("Name") }
                OBKLabel { width: _columns.valueWidth; anchors.verticalCenter: parent.verticalCenter; text: qsTr("File") }
                OBKLabel { width: _columns.valueWidth; anchors.verticalCenter: parent.verticalCenter; text: qsTr("Vehicle") }
            }
        }

        ListView {
            id: _rows
            objectName: "diffList"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, root.maxContentAvailableHeight - ScreenTools.defaultFontPixelHeight * 10)
            clip: true
            model: paramController.diffList
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: _rows.contentHeight > _rows.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

            delegate: Row {
                id: _row
                required property var object
                spacing: _columns.spacing

                Item {
                    width: _columns.checkWidth
                    height: _rowCheck.implicitHeight
                    OBKCheckBox {
                        id: _rowCheck
                        objectName: "diffRowCheckbox_" + root._rowKey(_row.object)
                        checked: _row.object.load
                        enabled: !_row.object.cannotSend
                        onClicked: _row.object.load = checked
                    }
                }
                OBKLabel {
                    width: _columns.compWidth
                    anchors.verticalCenter: parent.verticalCenter
                    text: _row.object.componentId
                    visible: root._multipleComponents
                }
                OBKLabel {
                    width: _columns.nameWidth
                    anchors.verticalCenter: parent.verticalCenter
                    elide: Text.ElideRight
                    text: _row.object.name
                    color: _row.object.outOfRange ? _palette.warningText : _palette.text
                }
                OBKLabel {
                    width: _columns.valueWidth
                    anchors.verticalCenter: parent.verticalCenter
                    objectName: "diffFileValue_" + root._rowKey(_row.object)
                    elide: Text.ElideRight
                    text: _row.object.fileValue + (_row.object.units !== "" ? " " + _row.object.units : "")
                          + (_row.object.outOfRange ? " " + qsTr("(out of range)") : "")
                    color: _row.object.outOfRange ? _palette.warningText : _palette.text
                }
                OBKLabel {
                    width: _columns.valueWidth
                    anchors.verticalCenter: parent.verticalCenter
                    elide: Text.ElideRight
                    text: _row.object.cannotSend ? qsTr("N/A — not on Vehicle")
                                                 : (_row.object.noVehicleValue ? qsTr("N/A — new to Vehicle")
                                                                               : _row.object.vehicleValue + (_row.object.units !== "" ? " " + _row.object.units : ""))
                }
            }
        }

        OBKLabel {
            objectName: "diffNoVehicleHintLabel"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Parameters marked \"new to Vehicle\" are not currently on the vehicle; sending them creates them.")
            visible: paramController.diffNoVehicleCount > 0
        }

        OBKLabel {
            objectName: "diffCannotSendHintLabel"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Parameters marked \"not on Vehicle\" come from a two-column file and cannot be sent: the file gives no type for them.")
            visible: paramController.diffMissingParams.length > 0
        }
    }
}
