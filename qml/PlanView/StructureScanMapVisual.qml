import QtQuick
import QtPositioning

import Orbisk
import Orbisk.Controls
import Orbisk.Map

// A structure scan on the plan map: the structure's outline (editable while selected), the flight
// polygon around it and the "Entry" and "Exit" markers.
Item {
    id: root

    property var map: null
    property var missionItem: null
    property var vehicle: null
    property bool interactive: true

    signal clicked(int sequenceNumber)

    readonly property bool _current: !!missionItem && missionItem.isCurrentItem && !missionItem.flyView

    OBKPalette { id: _palette }

    TransectStyleShapeVisuals {
        map: root.map
        shape: root.missionItem ? root.missionItem.structurePolygon : null
        polygon: true
        namePrefix: "structure"
        editable: root._current && root.interactive
        lineColor: "black"
        lineWidth: 1
        fillColor: Qt.rgba(_palette.surveyPolygonInterior.r, _palette.surveyPolygonInterior.g,
                           _palette.surveyPolygonInterior.b, 0.5)
        altColor: _palette.surveyPolygonTerrainCollision
        opacity: root.opacity
    }
    TransectStyleShapeVisuals {
        map: root.map
        shape: root.missionItem ? root.missionItem.flightPolygon : null
        polygon: true
        namePrefix: "structureFlight"
        editable: false
        lineColor: "white"
        lineWidth: 2
        opacity: root.opacity
    }

    Repeater {
        model: root.missionItem && root.missionItem.structurePolygon.isValid
               ? [{ coordinate: root.missionItem.coordinate, text: qsTr("Entry"), name: "structureEntryIndicator" },
                  { coordinate: root.missionItem.exitCoordinate, text: qsTr("Exit"), name: "structureExitIndicator" }]
               : []
        delegate: Item {
            id: _marker
            required property var modelData
            MapQuickItem {
                objectName: _marker.modelData.name
                parent: root.map
                z: 3
                opacity: root.opacity
                coordinate: _marker.modelData.coordinate
                anchorPoint: Qt.point(sourceItem.width / 2, sourceItem.height / 2)
                sourceItem: Rectangle {
                    width: _label.contentWidth + ScreenTools.defaultFontPixelWidth * 2
                    height: ScreenTools.defaultFontPixelHeight * 1.5
                    radius: height / 2
                    color: root._current ? "green" : _palette.mapButton
                    border.color: "white"
                    OBKLabel { id: _label; anchors.centerIn: parent; color: "white"; text: _marker.modelData.text }
                    MouseArea {
                        cursorShape: undefined
                        anchors.fill: parent
                        enabled: root.interactive
                        onClicked: root.clicked(root.missionItem.sequenceNumber)
                    }
                }
            }
        }
    }
}
