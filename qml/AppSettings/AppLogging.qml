import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.LogManager

// The program's own log: a table of the in-app log model, a filter bar, and
// the ways out of it (categories, save, clear). Sizes are in font units so the
// page follows the operator's scale setting.
Item {
    id: root
    objectName: "settingsPage_AppLogViewer"

    readonly property var logModel: LogManager.model

    readonly property real _w: ScreenTools.defaultFontPixelWidth
    readonly property real _h: ScreenTools.defaultFontPixelHeight
    readonly property real _markerWidth: _w * 0.4
    readonly property real _margin: _w
    readonly property real _cellMargin: _w * 0.3
    readonly property real _rowHeight: _h * 1.6

    readonly property var _logSettings: Orbisk.settingsManager.logManagerSettings
    readonly property bool _saveAsCsv: _logSettings && _logSettings.saveFormat.rawValue === 1

    property real _lastTableWidth: 0
    property bool _loadComplete: false
    property bool _following: false
    property bool _autoScrolling: false
    // Rows are all one height, so the content's true height is known even where
    // the table has only estimated it.
    readonly property real _contentHeight: table.rows * _rowHeight
    readonly property bool _atBottom: _isAtBottom(table.contentY, table.originY, table.height, _contentHeight)

    function _isAtBottom(contentY, originY, viewHeight, contentHeight) {
        return contentHeight <= viewHeight || contentY - originY + viewHeight >= contentHeight - _rowHeight
    }

    // Widths per column in the model's order (message, category, time, source);
    // a width the operator dragged stays until the page goes.
    property var _columnWidths: [0, 0, 0, 0]
    property var _userWidths: ({})
    // The widest text each column has shown so far, margins included (the message column takes
    // the rest). Widths in characters cut the fixed-width texts: even the time lost its last digit,
    // and most categories and source files their ends. A column widens to fit, never narrows, up
    // to its bound; beyond that its texts are cut with an ellipsis. The category column's bound
    // holds the longest category name this program has (56 characters) in the cells' fixed-width
    // font: 40 default character widths, narrower than the fixed font's, cut names of 32.
    property var _fitWidths: [0, 0, 0, 0]
    readonly property real _maxFitWidth: _w * 40
    readonly property real _maxCategoryWidth: _fixedMetrics.advanceWidth * 60

    TextMetrics {
        id: _fixedMetrics
        font.family: ScreenTools.fixedFontFamily
        font.pointSize: ScreenTools.defaultFontPointSize
        text: "M"
    }

    OBKPalette { id: _palette; colorGroupEnabled: true }

    function _levelColor(level) {
        switch (level) {
        case 0: return _palette.colorGrey
        case 2: return _palette.colorOrange
        case 3:
        case 4: return _palette.colorRed
        default: return _palette.text
        }
    }

    function _defaultWidth(column, tableWidth) {
        const c = _w
        const compact = tableWidth < 60 * c
        switch (column) {
        case 1: return compact ? 14 * c : 22 * c
        case 2: return compact ? 9 * c : 12 * c
        default: return compact ? 16 * c : 22 * c
        }
    }

    function _width(column, tableWidth) {
        const userWidth = _userWidths[column]
        return userWidth !== undefined ? userWidth : Math.max(_defaultWidth(column, tableWidth), _fitWidths[column])
    }

    function _fitColumn(column, textWidth) {
        const wanted = Math.min(column === 1 ? Math.max(_maxFitWidth, _maxCategoryWidth) : _maxFitWidth,
                                Math.ceil(textWidth + _cellMargin * 2))
        if (column === 0 || wanted <= _fitWidths[column]) {
            return
        }
        const widths = _fitWidths.slice()
        widths[column] = wanted
        _fitWidths = widths
        Qt.callLater(_layoutColumns)
    }

    // The message takes what the other columns leave, but never less than 40 characters.
    function _layoutColumns() {
        const tableWidth = table.width
        _lastTableWidth = tableWidth
        const others = [1, 2, 3].map((column) => _width(column, tableWidth))
        const rest = tableWidth - others.reduce((sum, width) => sum + width, 0)
        const message = _userWidths[0] !== undefined ? _userWidths[0] : Math.max(40 * _w, rest)
        _columnWidths = [message].concat(others)
        table.forceLayout()
    }

    function _setUserWidth(column, width) {
        _userWidths[column] = Math.max(_w * 3, width)
        _layoutColumns()
    }

    function _scrollToLatest() {
        if (table.rows === 0) {
            return
        }
        // Rows are all one height, so the end of the content is exact.
        _autoScrolling = true
        table.contentY = table.originY + Math.max(0, _contentHeight - table.height)
        _autoScrolling = false
    }

    function showLatest() {
        _following = true
        _scrollToLatest()
    }

    Component.onCompleted: {
        _layoutColumns()
        _loadComplete = true
    }

    Timer {
        id: followTimer
        interval: 50
        onTriggered: root._scrollToLatest()
    }

    Connections {
        target: root.logModel
        function onRowsInserted() {
            if (root._loadComplete && root._following) {
                followTimer.restart()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: tableArea
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            Rectangle {
                id: header
                x: -table.contentX
                width: Math.max(tableArea.width, headerRow.width)
                height: headerRow.height
                color: _palette.windowShade
                z: 1

                Row {
                    id: headerRow
                    Repeater {
                        model: 4
                        Item {
                            required property int index
                            width: root._columnWidths[index]
                            height: headerLabel.height + root._cellMargin * 2

                            Text {
                                id: headerLabel
                                x: root._cellMargin
                                width: parent.width - root._cellMargin * 2
                                anchors.verticalCenter: parent.verticalCenter
                                text: root.logModel ? root.logModel.headerData(index, Qt.Horizontal) : ""
                                font.family: ScreenTools.fixedFontFamily
                                font.pointSize: ScreenTools.defaultFontPointSize
                                font.bold: true
                                color: _palette.text
                                elide: Text.ElideRight
                            }
                            Rectangle {
                                anchors.right: parent.right
                                width: 1
                                height: parent.height
                                color: _palette.groupBorder
                            }
                            // Drag handle: the operator sets this column's width.
                            MouseArea {
                                objectName: "columnResizeHandle" + index
                                anchors.right: parent.right
                                width: root._w
                                height: parent.height
                                cursorShape: Qt.SizeHorCursor
                                property real _pressX: 0
                                property real _startWidth: 0
                                onPressed: (mouse) => {
                                    _pressX = mapToItem(root, mouse.x, 0).x
                                    _startWidth = root._columnWidths[index]
                                }
                                onPositionChanged: (mouse) => {
                                    root._setUserWidth(index, _startWidth + mapToItem(root, mouse.x, 0).x - _pressX)
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: _palette.groupBorder
                }
            }

            TableView {
                id: table
                objectName: "appLogTable"
                anchors.top: header.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: root.logModel
                columnWidthProvider: (column) => root._columnWidths[column]
                rowHeightProvider: () => root._rowHeight

                onWidthChanged: {
                    if (root._loadComplete && width !== root._lastTableWidth) {
                        Qt.callLater(root._layoutColumns)
                    }
                }
                onContentYChanged: {
                    // Worked out here: the binding may not have seen this change yet.
                    if (!root._autoScrolling && !root._isAtBottom(contentY, originY, height, root._contentHeight)) {
                        root._following = false
                    }
                }

                ScrollBar.vertical: ScrollBar {}
                ScrollBar.horizontal: ScrollBar {}

                delegate: Rectangle {
                    required property int row
                    required property int column
                    required property string display
                    required property int level

                    implicitHeight: root._rowHeight
                    color: row % 2 ? _palette.windowShade : _palette.window
                    clip: true

                    readonly property bool _marked: column === 0 && level >= 2

                    Rectangle {
                        visible: parent._marked
                        width: root._markerWidth
                        height: parent.height
                        color: root._levelColor(level)
                    }
                    Text {
                        x: root._cellMargin + (parent._marked ? root._markerWidth : 0)
                        width: parent.width - x - root._cellMargin
                        anchors.verticalCenter: parent.verticalCenter
                        text: display
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: ScreenTools.fixedFontFamily
                        font.pointSize: ScreenTools.defaultFontPointSize
                        color: root._levelColor(level)
                        onImplicitWidthChanged: root._fitColumn(column, implicitWidth)
                        Component.onCompleted: root._fitColumn(column, implicitWidth)
                    }
                }
            }

            OBKLabel {
                anchors.centerIn: table
                visible: table.rows === 0
                text: qsTr("No log entries")
                color: _palette.colorGrey
            }

            OBKButton {
                objectName: "showLatestButton"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: header.bottom
                anchors.topMargin: root._margin
                opacity: 0.75
                visible: root._loadComplete && !root._atBottom && table.rows > 0
                text: qsTr("Show Latest")
                onClicked: root.showLatest()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            height: 1
            color: _palette.groupBorder
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: filterBar.implicitHeight + root._margin
            color: _palette.windowShade

            RowLayout {
                id: filterBar
                anchors.fill: parent
                anchors.leftMargin: root._margin
                anchors.rightMargin: root._margin
                spacing: root._margin

                OBKComboBox {
                    objectName: "levelFilter"
                    sizeToContents: true
                    model: [qsTr("All Levels"), qsTr("Debug"), qsTr("Info"), qsTr("Warning"), qsTr("Critical"), qsTr("Fatal")]
                    currentIndex: root.logModel ? root.logModel.filterLevel + 1 : 0
                    onActivated: (index) => root.logModel.filterLevel = index - 1
                }

                OBKComboBox {
                    objectName: "categoryFilter"
                    sizeToContents: true
                    model: [qsTr("All Categories")].concat(root.logModel ? root.logModel.categoriesList : [])
                    onActivated: (index) => root.logModel.filterCategory = index === 0 ? "" : textAt(index)
                }

                OBKTextField {
                    objectName: "searchField"
                    Layout.fillWidth: true
                    Layout.minimumWidth: root._margin * 10
                    placeholderText: qsTr("Search…")
                    onTextChanged: root.logModel.setFilterTextDeferred(text)
                }

                OBKButton {
                    objectName: "regexButton"
                    text: ".*"
                    checkable: true
                    checked: root.logModel ? root.logModel.filterRegex : false
                    onClicked: root.logModel.filterRegex = checked
                    ToolTip.visible: hovered
                    ToolTip.text: qsTr("Regex search")
                }

                OBKLabel {
                    objectName: "diskErrorLabel"
                    visible: LogManager.hasError
                    text: "\u26A0 " + qsTr("Disk Error")
                    font.bold: true
                    color: _palette.colorRed

                    MouseArea {
                        anchors.fill: parent
                        onClicked: LogManager.clearError()
                    }
                }

                OBKButton {
                    objectName: "categoriesButton"
                    text: qsTr("Categories")
                    onClicked: categoriesDialogFactory.open()
                }

                OBKButton {
                    objectName: "saveButton"
                    text: qsTr("Save")
                    onClicked: saveDialog.openForSave()
                }

                OBKButton {
                    objectName: "clearButton"
                    text: qsTr("Clear")
                    onClicked: root.logModel.clear()
                }
            }
        }
    }

    OBKPopupDialogFactory {
        id: categoriesDialogFactory
        dialogComponent: Component { LoggingCategoriesDialog {} }
    }

    OBKFileDialog {
        id: saveDialog
        objectName: "saveLogDialog"
        title: qsTr("Save app log")
        folder: Orbisk.settingsManager.appSettings.logSavePath
        defaultSuffix: root._saveAsCsv ? "csv" : "txt"
        nameFilters: root._saveAsCsv ? [qsTr("CSV files (*.csv)"), qsTr("Text files (*.txt)")]
                                     : [qsTr("Text files (*.txt)"), qsTr("CSV files (*.csv)")]
        onAcceptedForSave: (file) => {
            LogManager.writeMessages(file)
            close()
        }
    }
}
