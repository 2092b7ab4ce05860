import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// One rally point in the plan tree: delete, and the fields of the current point.
Rectangle {
    id: root

    property var planView: null
    property var editorObject: null

    readonly property var _controller: planView ? planView.rallyPointController : null
    readonly property bool _current: !!_controller && _controller.currentRallyPoint === editorObject
    readonly property real _margin: ScreenTools.defaultFontPixelWidth / 2

    width: parent ? parent.width : 0
    height: _column.height + _margin * 2
    radius: _margin
    color: _current ? _palette.missionItemEditor : _palette.windowShade

    OBKPalette { id: _palette }

    MouseArea {
        anchors.fill: parent
        onClicked: root._controller.currentRallyPoint = root.editorObject
    }

    ColumnLayout {
        id: _column
        x: root._margin
        y: root._margin
        width: root.width - root._margin * 2

        RowLayout {
            Layout.fillWidth: true
            OBKLabel { text: qsTr("Rally Point"); Layout.fillWidth: true }
            OBKButton {
                objectName: "rallyPointDelete"
                text: qsTr("Delete")
                onClicked: root._controller.removePoint(root.editorObject)
            }
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            visible: root._current
            Repeater {
                model: root.editorObject ? root.editorObject.textFieldFacts : []
                delegate: RowLayout {
                    required property var modelData
                    Layout.columnSpan: 2
                    // Never narrower than its text: at a fixed ten characters "Altitude (rel)" lost its end.
                    OBKLabel {
                        text: modelData.shortDescription
                        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 10
                        Layout.minimumWidth: implicitWidth
                    }
                    FactTextField { fact: modelData; Layout.fillWidth: true }
                }
            }
        }
    }
}
