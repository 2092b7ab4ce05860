import QtQuick
import QtQuick.Controls
import QtQml.Models

import Orbisk
import Orbisk.Controls

// The plan's outline: a header per group of the mission controller's tree and, under an expanded
// group, the editors of its rows. The three layer groups switch the map's editing layer.
Flickable {
    id: root

    property var planView: null
    readonly property var _missionController: planView ? planView.missionController : null
    readonly property var _pmc: planView ? planView.planMasterController : null
    readonly property var _tree: _missionController ? _missionController.visualItemsTree : null

    // Expanded groups by node type.
    property var expandedGroups: ({ planFileGroup: true, defaultsGroup: true })
    property int _lastItemCount: 0

    contentHeight: _column.height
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
        _scrollTarget = null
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

    // The editor the panel was last sent to, kept in view while the rows around it are still being
    // laid out (a group opened by the change that made its item current grows after the scroll),
    // until the operator moves the panel or opens or closes a group.
    property Item _scrollTarget: null
    onContentHeightChanged: _placeAt(_scrollTarget)
    onMovementStarted: _scrollTarget = null

    function scrollToItem(item) {
        _scrollTarget = item
        _placeAt(item)
    }

    function _placeAt(item) {
        if (!item) {
            return
        }
        const y = item.mapToItem(_column, 0, 0).y
        contentY = Math.max(0, Math.min(y, contentHeight - height))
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

    Column {
        id: _column
        width: root.width - root.scrollBarWidth
        spacing: ScreenTools.defaultFontPixelHeight / 4

        Repeater {
            model: DelegateModel {
                id: _groups
                model: root._tree

                delegate: Column {
                    id: _group
                    required property int index
                    required property var object
                    required property string nodeType
                    // While templates are offered only the plan file and defaults can be edited; the
                    // other groups show their header alone (their editors, greyed out under the
                    // templates, read as a fault of the panel).
                    readonly property bool _groupEnabled: !root._pmc || !root._pmc.showCreateFromTemplate
                                                          || nodeType === "planFileGroup" || nodeType === "defaultsGroup"
                    readonly property bool expanded: root.isExpanded(nodeType) && _groupEnabled

                    width: _column.width
                    enabled: _groupEnabled
                    opacity: _groupEnabled ? 1 : 0.5

                    Rectangle {
                        objectName: "planTreeGroup_" + _group.nodeType
                        width: parent.width
                        height: ScreenTools.defaultFontPixelHeight * 1.8
                        color: _palette.windowShade
                        radius: ScreenTools.defaultFontPixelWidth / 2

                        OBKPalette { id: _palette }

                        OBKLabel {
                            anchors.left: parent.left
                            anchors.leftMargin: ScreenTools.defaultFontPixelWidth
                            anchors.verticalCenter: parent.verticalCenter
                            text: (_group.expanded ? "\u25BE " : "\u25B8 ") + (_group.object ? _group.object.objectName : "")
                        }
                        OBKLabel {
                            objectName: "planTreeSubtitle_" + _group.nodeType
                            anchors.right: parent.right
                            anchors.rightMargin: ScreenTools.defaultFontPixelWidth
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.subtitle(_group.nodeType)
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: root.toggleGroup(_group.nodeType)
                        }
                    }

                    Column {
                        id: _rows
                        width: parent.width
                        visible: _group.expanded
                        spacing: ScreenTools.defaultFontPixelHeight / 4

                        Repeater {
                            model: DelegateModel {
                                model: root._tree
                                rootIndex: _groups.modelIndex(_group.index)
                                // An editor is made once its row comes near the view, and kept: a
                                // plan of thousands of items made every editor on opening (seconds
                                // for a few thousand). Until then the row holds a collapsed editor's
                                // height; rows wait to be placed by the column before any is made
                                // (until then all stand at the top, near the view).
                                delegate: Item {
                                    id: _row
                                    required property int index
                                    required property var object
                                    required property string nodeType
                                    readonly property alias item: _editor.item
                                    width: _column.width
                                    height: _editor.item ? _editor.item.height : ScreenTools.defaultFontPixelHeight * 2.5
                                    // The panel goes to the current item's editor only once it is
                                    // shown: a collapsed group's row lies under its header, and the
                                    // panel scrolled away from the plan's name and templates. The
                                    // first item of an empty plan becomes current before its group
                                    // opens.
                                    property bool _scrollWhenShown: false
                                    onVisibleChanged: {
                                        if (visible && _scrollWhenShown) {
                                            _scrollWhenShown = false
                                            Qt.callLater(root.scrollToItem, _row)
                                        }
                                    }
                                    // A row more than a view's height above or below the view is
                                    // not drawn (it keeps its place): a long plan would otherwise
                                    // cost every frame hundreds of rows nobody sees.
                                    readonly property real _top: _row.y + _rows.y + _group.y
                                    readonly property bool _inView: _top + height >= root.contentY - root.height
                                                                    && _top <= root.contentY + 2 * root.height
                                    // Whether to make the editor: by its top only, as the height
                                    // follows the editor.
                                    readonly property bool _nearView: _top >= root.contentY - 2 * root.height
                                                                      && _top <= root.contentY + 2 * root.height
                                    readonly property bool _placed: index === 0 || y > 0
                                    // Looked at once the bindings have settled: a move updates the
                                    // two one after the other, and either alone may be stale.
                                    property bool _wasNear: false
                                    function _checkNear() {
                                        if (_placed && _nearView) {
                                            _wasNear = true
                                        }
                                    }
                                    on_NearViewChanged: Qt.callLater(_checkNear)
                                    on_PlacedChanged: Qt.callLater(_checkNear)
                                    Component.onCompleted: Qt.callLater(_checkNear)

                                    Loader {
                                        id: _editor
                                        width: parent.width
                                        active: _group.expanded && _row._wasNear
                                        source: {
                                            const file = root._editorFor(_row.nodeType)
                                            return file !== "" ? Qt.resolvedUrl(file) : ""
                                        }
                                        onLoaded: {
                                            item.visible = Qt.binding(() => _row._inView)
                                            if (item.planView !== undefined) {
                                                item.planView = root.planView
                                            }
                                            if (item.editorObject !== undefined) {
                                                item.editorObject = _row.object
                                            }
                                            if (_row.nodeType === "missionItem" && _row.object && _row.object.isCurrentItem
                                                    && root._missionController.visualItems.count > 2) {
                                                Qt.callLater(root.scrollToItem, _row)
                                            }
                                        }
                                    }
                                    Connections {
                                        target: _row.nodeType === "missionItem" ? _row.object : null
                                        ignoreUnknownSignals: true
                                        function onIsCurrentItemChanged() {
                                            _row._scrollWhenShown = _row.object.isCurrentItem && !_row.visible
                                            if (_row.object.isCurrentItem && _row.visible) {
                                                Qt.callLater(root.scrollToItem, _row)
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
