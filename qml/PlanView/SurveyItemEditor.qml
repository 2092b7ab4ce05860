import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// A survey's editor: the shared transect editor with the grid angle and the survey's options.
TransectStyleComplexItemEditor {
    id: root

    areaHelp: qsTr("Use the Polygon Tools to create the polygon which outlines your survey area.")
    areaDefined: !!missionItem && missionItem.surveyAreaPolygon.isValid
    transectTitle: qsTr("Transects")
    transectValues: _values

    Component {
        id: _values
        GridLayout {
            id: _grid
            property var missionItem: null
            property bool forPresets: false

            readonly property var _vehicle: missionItem ? missionItem.masterController.controllerVehicle : null
            readonly property int _mode: missionItem ? missionItem.cameraCalc.distanceMode : 0
            readonly property bool _hoverAllowed: !!missionItem && missionItem.hoverAndCaptureAllowed
            readonly property bool _hovering: _hoverAllowed && !!missionItem && missionItem.hoverAndCapture.rawValue

            columns: 2

            OBKLabel { text: qsTr("Angle") }
            FactTextField {
                objectName: _grid.forPresets ? "" : "surveyAngle"
                Layout.fillWidth: true
                fact: _grid.missionItem ? _grid.missionItem.gridAngle : null
            }
            OBKSlider {
                objectName: _grid.forPresets ? "" : "surveyAngleSlider"
                Layout.columnSpan: 2
                Layout.fillWidth: true
                from: 0
                to: 359
                stepSize: 1
                value: _grid.missionItem ? _grid.missionItem.gridAngle.rawValue : 0
                onMoved: _grid.missionItem.gridAngle.rawValue = Math.round(value)
            }

            OBKLabel { text: qsTr("Turnaround dist"); visible: !_grid.forPresets }
            FactTextField {
                Layout.fillWidth: true
                visible: !_grid.forPresets
                fact: _grid.missionItem ? _grid.missionItem.turnAroundDistance : null
            }

            FactCheckBox {
                objectName: _grid.forPresets ? "" : "surveyHoverAndCapture"
                Layout.columnSpan: 2
                text: qsTr("Hover and capture image")
                visible: _grid._hoverAllowed
                enabled: _grid._mode === Orbisk.AltitudeFrameRelative || _grid._mode === Orbisk.AltitudeFrameAbsolute
                fact: _grid.missionItem ? _grid.missionItem.hoverAndCapture : null
            }
            FactCheckBox {
                Layout.columnSpan: 2
                text: qsTr("Refly at 90 deg offset")
                enabled: _grid._mode !== Orbisk.AltitudeFrameCalcAboveTerrain
                fact: _grid.missionItem ? _grid.missionItem.refly90Degrees : null
            }
            FactCheckBox {
                objectName: _grid.forPresets ? "" : "surveyImagesInTurnarounds"
                Layout.columnSpan: 2
                text: qsTr("Images in turnarounds")
                enabled: !_grid._hovering
                fact: _grid.missionItem ? _grid.missionItem.cameraTriggerInTurnAround : null
            }
            FactCheckBox {
                Layout.columnSpan: 2
                text: qsTr("Fly alternate transects")
                visible: !!_grid._vehicle && (_grid._vehicle.fixedWing || _grid._vehicle.vtol)
                fact: _grid.missionItem ? _grid.missionItem.flyAlternateTransects : null
            }
            OBKButton {
                Layout.columnSpan: 2
                text: qsTr("Load KML/SHP...")
                visible: !_grid.forPresets
                onClicked: _polygonFile.openForLoad()
            }
            KMLOrSHPFileDialog {
                id: _polygonFile
                title: qsTr("Select Polygon File")
                onAcceptedForLoad: (file) => {
                    _grid.missionItem.surveyAreaPolygon.loadKMLOrSHPFile(file)
                    close()
                }
            }
        }
    }
}
