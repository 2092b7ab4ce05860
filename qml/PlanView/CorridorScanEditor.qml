import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// A corridor scan's editor: the shared transect editor with the corridor's width.
TransectStyleComplexItemEditor {
    id: root

    areaHelp: qsTr("Use the Polyline Tools to create the polyline which defines the corridor.")
    areaDefined: !!missionItem && missionItem.corridorPolyline.isValid
    transectTitle: qsTr("Corridor")
    transectValues: _values

    Component {
        id: _values
        GridLayout {
            id: _grid
            property var missionItem: null
            property bool forPresets: false

            readonly property bool _hovering: !!missionItem && missionItem.hoverAndCaptureAllowed
                                              && missionItem.hoverAndCapture.rawValue

            columns: 2

            OBKLabel { text: qsTr("Width") }
            FactTextField {
                objectName: _grid.forPresets ? "" : "corridorWidth"
                Layout.fillWidth: true
                fact: _grid.missionItem ? _grid.missionItem.corridorWidth : null
            }
            OBKLabel { text: qsTr("Turnaround dist"); visible: !_grid.forPresets }
            FactTextField {
                Layout.fillWidth: true
                visible: !_grid.forPresets
                fact: _grid.missionItem ? _grid.missionItem.turnAroundDistance : null
            }
            FactCheckBox {
                Layout.columnSpan: 2
                text: qsTr("Images in turnarounds")
                visible: !_grid.forPresets
                enabled: !_grid._hovering
                fact: _grid.missionItem ? _grid.missionItem.cameraTriggerInTurnAround : null
            }
        }
    }
}
