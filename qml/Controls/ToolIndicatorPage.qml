import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The page a tool-bar indicator opens: its content and, while expanded, the
// settings beside it. Either part may wait until the vehicle's parameters are in.
RowLayout {
    id: root

    property bool showExpand: false
    property bool waitForParameters: false
    property bool expandedComponentWaitForParameters: false
    property var contentComponent: null
    property var expandedComponent: null
    property var pageProperties: ({})
    property bool expanded: false
    property var drawer: null

    readonly property var _vehicleManager: Orbisk.multiVehicleManager
    readonly property bool _parametersReady: !!(_vehicleManager && _vehicleManager.parameterReadyVehicleAvailable)
    readonly property var _activeVehicle: _vehicleManager ? _vehicleManager.activeVehicle : null
    readonly property bool _downloadSkipped: !!(_activeVehicle && _activeVehicle.parameterManager
                                               && _activeVehicle.parameterManager.parameterDownloadSkipped)
    readonly property string _waitingText: _downloadSkipped ? qsTr("Parameters not available") : qsTr("Waiting for parameters...")

    spacing: ScreenTools.defaultFontPixelWidth

    OBKPalette { id: _palette }

    Component {
        id: _waitingComponent
        OBKLabel { text: root._waitingText }
    }

    Loader {
        id: _contentLoader
        objectName: "indicatorContentLoader"
        Layout.alignment: Qt.AlignTop
        sourceComponent: root.waitForParameters && !root._parametersReady ? _waitingComponent : root.contentComponent
        onLoaded: _applyProperties(item)
    }

    Rectangle {
        objectName: "indicatorDivider"
        Layout.fillHeight: true
        width: 1
        color: _palette.groupBorder
        visible: root.expanded
    }

    Loader {
        id: _expandedLoader
        objectName: "indicatorExpandedLoader"
        Layout.alignment: Qt.AlignTop
        visible: root.expanded
        sourceComponent: !root.expanded ? null
                                        : (root.expandedComponentWaitForParameters && !root._parametersReady
                                           ? _waitingComponent : root.expandedComponent)
        onLoaded: _applyProperties(item)
    }

    function _applyProperties(item) {
        if (!item || !pageProperties) {
            return
        }
        for (const key in pageProperties) {
            if (key in item) {
                item[key] = pageProperties[key]
            }
        }
    }
}
