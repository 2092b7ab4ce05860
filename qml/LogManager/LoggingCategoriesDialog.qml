import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.Logging

// Switches the debug output of logging categories through the category
// manager, which saves the choice.
OBKPopupDialog {
    id: root
    title: qsTr("Logging Categories")
    buttons: Dialog.Close

    readonly property var _manager: OBKLoggingCategoryManager
    readonly property real _listHeight: ScreenTools.defaultFontPixelHeight * 40
    // Rows only grow, so that long names are not cut when the list scrolls.
    property real _rowWidth: ScreenTools.defaultFontPixelWidth * 40

    function _noteRowWidth(width) {
        if (width > _rowWidth) {
            _rowWidth = width
        }
    }

    ColumnLayout {
        spacing: ScreenTools.defaultFontPixelHeight / 2

        OBKLabel { text: qsTr("Search"); font.bold: true }

        RowLayout {
            Layout.fillWidth: true
            OBKTextField {
                id: searchField
                objectName: "categorySearchField"
                Layout.fillWidth: true
                placeholderText: qsTr("Filter categories…")
                onTextChanged: searchTimer.restart()
            }
            OBKButton {
                text: qsTr("Clear")
                onClicked: searchField.text = ""
            }
        }

        Timer {
            id: searchTimer
            interval: 200
            onTriggered: root._manager.setFilterText(searchField.text)
        }

        OBKLabel { text: qsTr("Active Categories"); font.bold: true }

        Repeater {
            model: root._manager.enabledCategories
            OBKCheckBoxSlider {
                required property string modelData
                Layout.fillWidth: true
                text: modelData
                checked: true
                // A branch shows as "Name.*" and is switched as "Name.".
                onClicked: root._manager.setCategoryEnabled(modelData.endsWith(".*") ? modelData.slice(0, -1) : modelData, false)
            }
        }

        OBKButton {
            text: qsTr("Reset All")
            onClicked: root._manager.disableAllCategories()
        }

        OBKLabel {
            text: qsTr("Categories")
            font.bold: true
            visible: searchField.text === ""
        }

        TreeView {
            id: tree
            objectName: "categoryTree"
            visible: searchField.text === ""
            Layout.preferredWidth: root._rowWidth
            Layout.preferredHeight: Math.min(contentHeight, root._listHeight)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root._manager.treeModel

            delegate: Item {
                id: treeRow
                required property TreeView treeView
                required property bool expanded
                required property bool hasChildren
                required property int depth
                required property int row
                required property string shortName
                required property string fullName
                required property bool categoryEnabled

                implicitWidth: root._rowWidth
                implicitHeight: rowContent.implicitHeight

                RowLayout {
                    id: rowContent
                    x: treeRow.depth * ScreenTools.defaultFontPixelWidth
                    onImplicitWidthChanged: root._noteRowWidth(x + implicitWidth)

                    OBKLabel {
                        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 2
                        text: treeRow.hasChildren ? (treeRow.expanded ? "▾" : "▸") : ""
                        MouseArea {
                            anchors.fill: parent
                            enabled: treeRow.hasChildren
                            onClicked: treeRow.treeView.toggleExpanded(treeRow.row)
                        }
                    }
                    OBKCheckBoxSlider {
                        text: treeRow.shortName
                        checked: treeRow.categoryEnabled
                        onClicked: root._manager.setCategoryEnabled(treeRow.fullName, checked)
                    }
                }
            }
        }

        OBKLabel {
            text: qsTr("Search Results")
            font.bold: true
            visible: searchField.text !== ""
        }

        ListView {
            id: results
            objectName: "categorySearchResults"
            visible: searchField.text !== ""
            Layout.preferredWidth: root._rowWidth
            Layout.preferredHeight: Math.min(contentHeight, root._listHeight)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root._manager.filteredFlatModel

            delegate: OBKCheckBoxSlider {
                required property string fullName
                required property bool categoryEnabled
                text: fullName
                checked: categoryEnabled
                onClicked: root._manager.setCategoryEnabled(fullName, checked)
                onImplicitWidthChanged: root._noteRowWidth(implicitWidth)
            }
        }

        OBKLabel {
            visible: searchField.text !== "" && results.count === 0
            text: qsTr("No matching categories")
        }
    }
}
