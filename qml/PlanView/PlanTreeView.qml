import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

// The plan's outline: a header per group of the mission controller's tree and, under an expanded
// group, the editors of its rows. The three layer groups switch the map's editing layer. One list
// of the rows of the open groups: only the rows near the view have a delegate, so that a plan of
// thousands of items costs a scroll no more than a short one.
ListView {
    id: root

    property var planView: null
    readonly property var _missionController: planView ? planView.missionController : null
    readonly property var _pmc: planView ? planView.planMasterController : null
    readonly property var _tree: _missionController ? _missionController.visualItemsTree : null

    // Expanded groups by node type.
    property var expandedGroups: ({ planFileGroup: true, defaultsGroup: true })
    property int _lastItemCount: 0

    clip: true
    boundsBehavior: Flickable.StopAtBounds

    // Shown whenever the plan is taller than the panel, in a gutter of its own (the panel's right
    // margin): a row cut at the panel's foot then reads as the edge of a list that scrolls. In a
    // 1280 x 720 window the Rally Points row stood cut above the terrain strip with nothing to tell
    // that the panel scrolls.
    readonly property real scrollBarWidth: ScreenTools.defaultFontPixelWidth / 2
    ScrollBar.vertical: ScrollBar {
        objectName: "planTreeScrollBar"
        width: root.scrollBarWidth
        padding: 0
        policy: root.contentHeight > root.height + 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        onPressedChanged: if (pressed) root._clearScrollTarget()
        contentItem: Rectangle {
            implicitWidth: root.scrollBarWidth
            radius: width / 2
            color: _barPalette.text
            opacity: 0.6
        }
        background: null
    }
    OBKPalette { id: _barPalette }

    function isExpanded(nodeType) { return expandedGroups[nodeType] === true }

    function _setExpanded(nodeType, expanded) {
        const groups = Object.assign({}, expandedGroups)
        groups[nodeType] = expanded
        expandedGroups = groups
    }

    function expandGroup(nodeType) {
        const layer = PlanEditLayers.layerForNodeType(nodeType)
        if (layer !== 0) {
            expandLayer(layer)
        } else {
            _setExpanded(nodeType, true)
        }
    }

    // One layer group open at a time, and its layer is the one edited.
    function expandLayer(layer) {
        const groups = Object.assign({}, expandedGroups)
        for (const entry of PlanEditLayers.layers) {
            groups[entry.nodeType] = entry.layer === layer
        }
        expandedGroups = groups
        if (planView) {
            planView.editingLayer = layer
        }
    }

    function toggleGroup(nodeType) {
        _clearScrollTarget()
        if (isExpanded(nodeType)) {
            _setExpanded(nodeType, false)
        } else {
            expandGroup(nodeType)
        }
    }

    // "1 points" read as a slip.
    function _count(count, one, many) {
        return count === 1 ? one : many.arg(count)
    }

    function subtitle(nodeType) {
        switch (nodeType) {
        case "planFileGroup":
            return _pmc && _pmc.currentPlanFileName !== "" ? _pmc.currentPlanFileName : qsTr("<Untitled>")
        case "missionGroup":
            return _missionController ? _count(_missionController.visualItems.count - 1, qsTr("1 item"), qsTr("%1 items")) : ""
        case "rallyGroup":
            return planView ? _count(planView.rallyPointController.points.count, qsTr("1 point"), qsTr("%1 points")) : ""
        default:
            return ""
        }
    }

    // Makes the first item that still lacks data the current one, so its editor shows what is missing.
    function selectNextNotReady() {
        const items = _missionController.visualItems
        for (let i = 0; i < items.count; i++) {
            const item = items.get(i)
            if (item.readyForSaveState === VisualMissionItem.NotReadyForSaveData) {
                expandLayer(PlanEditLayers.mission)
                _missionController.setCurrentPlanViewSeqNum(item.sequenceNumber, true)
                return
            }
        }
    }

    // The panel is sent to a row's editor (or to a field in it) and keeps it at its top while the
    // rows around it are still being laid out (a group opened by the change that made its item
    // current grows after the scroll), until the operator moves the panel or opens or closes a
    // group. Rows far from the view have no delegate: the target is the row's number, and the
    // item within the row once the row is made.
    property int _scrollRow: -1
    property Item _scrollItem: null
    onContentHeightChanged: _placeAtTarget()
    // Moved by the operator (a flick, the wheel, the scroll bar): the panel stays where it was put.
    // The list's own moves as it lays out rows are no such move.
    onMovementStarted: _clearScrollTarget()

    function _clearScrollTarget() {
        _scrollRow = -1
        _scrollItem = null
    }

    // The row delegate that holds `item`, or null.
    function _rowOf(item) {
        for (let at = item; at; at = at.parent) {
            if (at._isPlanTreeRow === true) {
                return at
            }
        }
        return null
    }

    function scrollToItem(item) {
        const row = item ? _rowOf(item) : null
        if (!row) {
            return
        }
        _scrollRow = row.index
        _scrollItem = item
        _placeAtTarget()
    }

    function scrollToObject(object) {
        const row = _rows.rowForObject(object)
        if (row < 0) {
            return
        }
        _scrollRow = row
        _scrollItem = null
        _placeAtTarget()
    }

    // To a group's header, which may lie far from the view.
    function scrollToGroup(nodeType) {
        const row = _rows.rowForGroup(nodeType)
        if (row < 0) {
            return
        }
        _scrollRow = row
        _scrollItem = null
        _placeAtTarget()
    }

    function _placeAtTarget() {
        if (_scrollRow < 0 || _scrollRow >= count) {
            return
        }
        // Made and placed first; then the top of the target within it.
        positionViewAtIndex(_scrollRow, ListView.Beginning)
        const row = itemAtIndex(_scrollRow)
        if (row) {
            const target = _scrollItem && _rowOf(_scrollItem) === row ? _scrollItem : row._content
            const y = target.mapToItem(contentItem, 0, 0).y
            contentY = Math.max(originY, Math.min(y, originY + contentHeight - height))
        }
    }

    function _editorFor(nodeType) {
        switch (nodeType) {
        case "planFileInfo": return "PlanInfoEditor.qml"
        case "defaultsInfo": return "MissionDefaultsEditor.qml"
        case "missionItem": return "MissionItemEditor.qml"
        case "fenceEditor": return "GeoFenceEditor.qml"
        case "rallyHeader": return "RallyPointEditorHeader.qml"
        case "rallyItem": return "RallyPointItemEditor.qml"
        case "transformEditor": return "TransformEditor.qml"
        default: return ""
        }
    }

    function _itemListReplaced() {
        const count = _missionController.visualItems.count
        _lastItemCount = count
        const groups = Object.assign({}, expandedGroups)
        if (count > 1) {
            groups.missionGroup = true
            groups.planFileGroup = false
            groups.defaultsGroup = false
        } else {
            groups.planFileGroup = true
            groups.defaultsGroup = true
        }
        groups.fenceGroup = false
        groups.rallyGroup = false
        expandedGroups = groups
        planView.editingLayer = PlanEditLayers.mission
        // A plan opened goes to its current item; an empty one stays at its name and templates.
        if (count > 2) {
            _goToCurrent()
        }
    }

    Component.onCompleted: if (_missionController) _itemListReplaced()

    Connections {
        target: root._missionController
        function onVisualItemsReset() { root._itemListReplaced() }
    }
    Connections {
        target: root._missionController ? root._missionController.visualItems : null
        function onCountChanged() {
            const count = root._missionController.visualItems.count
            if (count === root._lastItemCount + 1) {
                root.expandLayer(PlanEditLayers.mission)
            }
            root._lastItemCount = count
        }
    }

    // While templates are offered only the plan file and defaults can be edited; the other groups
    // show their header alone (their editors, greyed out under the templates, read as a fault of
    // the panel).
    function groupEnabled(nodeType) {
        return !_pmc || !_pmc.showCreateFromTemplate || nodeType === "planFileGroup" || nodeType === "defaultsGroup"
    }

    // The groups whose rows are listed.
    readonly property var _expandedNodeTypes: {
        const shown = []
        for (const nodeType in expandedGroups) {
            if (expandedGroups[nodeType] === true && groupEnabled(nodeType)) {
                shown.push(nodeType)
            }
        }
        return shown
    }

    // The panel goes to the current item's editor once it is listed: a collapsed group's row is
    // not there to go to, and the panel scrolled away from the plan's name and templates. The
    // first item of an empty plan becomes current before its group opens.
    readonly property var _currentItem: _missionController ? _missionController.currentPlanViewItem : null
    property var _scrollWhenShown: null
    on_CurrentItemChanged: _goToCurrent()
    on_ExpandedNodeTypesChanged: {
        if (_scrollWhenShown && _expandedNodeTypes.indexOf("missionGroup") >= 0) {
            _goToCurrent()
        }
    }

    function _goToCurrent() {
        _scrollWhenShown = null
        if (!_currentItem) {
            return
        }
        if (_expandedNodeTypes.indexOf("missionGroup") < 0) {
            _scrollWhenShown = _currentItem
            return
        }
        // Once the rows that the same change adds or opens are listed.
        Qt.callLater(_scrollToCurrent)
    }

    function _scrollToCurrent() {
        if (_currentItem) {
            scrollToObject(_currentItem)
        }
    }

    // The list keeps no current row of its own and leaves the keys to the editors.
    currentIndex: -1
    keyNavigationEnabled: false
    highlightFollowsCurrentItem: false

    readonly property real _gap: ScreenTools.defaultFontPixelHeight / 4

    // MAVLink commands that end or restart the flown part of a mission.
    readonly property int _cmdReturnToLaunch: 20
    readonly property int _cmdDoLandStart: 189
    // The items behind a landing (or return) that no landing start (the target of a jump to an
    // alternate landing) precedes: the vehicle lands and never gets to them, yet the plan numbers
    // them after the landing like any other. Worked out once for the plan, for every editor: each
    // editor walking the plan up to its own item cost a scroll through a long plan seconds a frame.
    readonly property var _unreachableItems: {
        const unreachable = []
        const items = _missionController ? _missionController.visualItems : null
        if (!items) {
            return unreachable
        }
        let landed = false
        for (let i = 1; i < items.count; i++) {
            const item = items.get(i)
            const startsLanding = item.isSimpleItem ? item.command === _cmdDoLandStart : item.isLandCommand
            if (landed && !startsLanding) {
                unreachable.push(item)
            }
            if (startsLanding) {
                landed = false
            }
            if (item.isLandCommand || (item.isSimpleItem && item.command === _cmdReturnToLaunch)) {
                landed = true
            }
        }
        return unreachable
    }

    model: QmlObjectTreeListModel {
        id: _rows
        sourceModel: root._tree
        expandedNodeTypes: root._expandedNodeTypes
    }

    delegate: Item {
        id: _row
        required property int index
        required property var object
        required property string nodeType
        required property bool isGroup
        required property string groupNodeType
        required property int childRow
        readonly property bool _isPlanTreeRow: true
        readonly property Item _content: isGroup ? _header : _editor
        readonly property alias item: _editor.item
        readonly property bool _groupEnabled: root.groupEnabled(groupNodeType)
        readonly property bool _expanded: root.isExpanded(groupNodeType) && _groupEnabled
        // The outline's gaps: between groups and between the rows of a group, none between a
        // group's header and its first row.
        readonly property real _top: (isGroup ? index > 0 : childRow > 0) ? root._gap : 0

        width: root.width - root.scrollBarWidth
        height: _top + (isGroup ? _header.height
                                : _editor.item ? _editor.item.height : ScreenTools.defaultFontPixelHeight * 2.5)
        enabled: _groupEnabled
        opacity: _groupEnabled ? 1 : 0.5

        Rectangle {
            id: _header
            objectName: _row.isGroup ? "planTreeGroup_" + _row.nodeType : ""
            visible: _row.isGroup
            y: _row._top
            width: parent.width
            height: ScreenTools.defaultFontPixelHeight * 1.8
            color: _palette.windowShade
            radius: ScreenTools.defaultFontPixelWidth / 2

            OBKPalette { id: _palette }

            OBKLabel {
                anchors.left: parent.left
                anchors.leftMargin: ScreenTools.defaultFontPixelWidth
                anchors.verticalCenter: parent.verticalCenter
                text: (_row._expanded ? "\u25BE " : "\u25B8 ") + (_row.object ? _row.object.objectName : "")
            }
            OBKLabel {
                objectName: _row.isGroup ? "planTreeSubtitle_" + _row.nodeType : ""
                anchors.right: parent.right
                anchors.rightMargin: ScreenTools.defaultFontPixelWidth
                anchors.verticalCenter: parent.verticalCenter
                text: _row.isGroup ? root.subtitle(_row.nodeType) : ""
            }
            MouseArea {
                anchors.fill: parent
                enabled: _row.isGroup
                onClicked: root.toggleGroup(_row.nodeType)
            }
        }

        Loader {
            id: _editor
            y: _row._top
            width: parent.width
            active: !_row.isGroup
            source: {
                const file = _row.isGroup ? "" : root._editorFor(_row.nodeType)
                return file !== "" ? Qt.resolvedUrl(file) : ""
            }
            onLoaded: {
                if (item.planView !== undefined) {
                    item.planView = root.planView
                }
                if (item.editorObject !== undefined) {
                    item.editorObject = _row.object
                }
                if (item.unreachableItems !== undefined) {
                    item.unreachableItems = Qt.binding(() => root._unreachableItems)
                }
            }
        }
    }
}
