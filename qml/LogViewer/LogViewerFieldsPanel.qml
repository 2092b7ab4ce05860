import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk.Controls

// The field list: counts, the time-axis choice, a search, and the grouped fields to plot.
ColumnLayout {
    id: root
    objectName: "logViewerFieldsPanel"

    required property var parser
    required property var controller
    required property bool startTimeValid
    property var localTimeFact: null

    property string _query: ""
    readonly property var rows: _query === "" ? controller.fieldRows : _searchRows(_query)

    function _searchRows(query) {
        const groups = {}
        for (const name of parser.plottableFields) {
            const p = name.indexOf(".")
            const group = p < 1 ? qsTr("Other") : name.substring(0, p)
            const shortName = p < 1 ? name : name.substring(p + 1)
            if ((name + " " + group + " " + shortName).toLowerCase().indexOf(query) < 0) {
                continue
            }
            (groups[group] = groups[group] || []).push({ rowType: "field", group: group, shortName: shortName, fullName: name })
        }
        const out = []
        for (const group of Object.keys(groups).sort()) {
            out.push({ rowType: "group", group: group, searching: true })
            for (const row of groups[group].sort((a, b) => a.shortName.localeCompare(b.shortName))) {
                out.push(row)
            }
        }
        return out
    }

    function _applySearch() {
        _query = searchField.text.trim().toLowerCase()
    }

    spacing: ScreenTools.defaultFontPixelHeight / 4

    // The panel is narrow: the counts move to a second line whole, each with its label. Wrapped
    // as one text, a line could end at "Events:" and leave its number on the next.
    Flow {
        Layout.fillWidth: true
        spacing: ScreenTools.defaultFontPixelWidth * 1.5
        Repeater {
            model: [
                { name: "logViewerFieldCount", text: qsTr("Fields: %1").arg(root.parser.plottableFields.length) },
                { name: "logViewerParameterCount", text: qsTr("Parameters: %1").arg(root.parser.parameters.length) },
                { name: "logViewerEventCount", text: qsTr("Events: %1").arg(root.parser.events.length) }
            ]
            OBKLabel {
                required property var modelData
                objectName: modelData.name
                text: modelData.text
            }
        }
    }

    RowLayout {
        visible: root.startTimeValid && !!root.localTimeFact
        OBKRadioButton {
            text: qsTr("Elapsed")
            checked: !!root.localTimeFact && !root.localTimeFact.rawValue
            onClicked: root.localTimeFact.rawValue = false
        }
        OBKRadioButton {
            text: qsTr("Local time")
            checked: !!root.localTimeFact && root.localTimeFact.rawValue
            onClicked: root.localTimeFact.rawValue = true
        }
    }

    RowLayout {
        Layout.fillWidth: true
        OBKTextField {
            id: searchField
            objectName: "logViewerFieldSearch"
            Layout.fillWidth: true
            placeholderText: qsTr("Search")
            onTextChanged: text.trim() === "" ? root._applySearch() : searchTimer.restart()
            onAccepted: root._applySearch()
        }
        OBKButton {
            text: qsTr("Clear Selected")
            enabled: controller.selectedFields.length > 0
            onClicked: controller.clearSelection()
        }
    }

    Timer {
        id: searchTimer
        interval: 250
        onTriggered: root._applySearch()
    }

    ListView {
        objectName: "logViewerFieldList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: root.rows

        delegate: Loader {
            width: ListView.view.width
            readonly property var row: modelData
            sourceComponent: modelData.rowType === "group" ? groupRow : fieldRow
        }
    }

    Component {
        id: groupRow
        OBKButton {
            objectName: "logViewerGroup_" + row.group
            text: (row.searching || root.controller.isGroupExpanded(row.group) ? "▾ " : "▸ ") + row.group
            enabled: !row.searching
            onClicked: root.controller.toggleGroupExpanded(row.group)
        }
    }

    Component {
        id: fieldRow
        OBKCheckBox {
            objectName: "logViewerField_" + row.fullName
            text: row.shortName
            checked: root.controller.selectedFields.indexOf(row.fullName) >= 0
            onClicked: root.controller.setFieldSelected(row.fullName, checked)
        }
    }
}
