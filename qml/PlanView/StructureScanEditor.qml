import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// A structure scan's editor: the camera, the scan's distance and layers, and what the scan flies.
ColumnLayout {
    id: root

    property var missionItem: null
    property var planView: null

    readonly property var _camera: missionItem ? missionItem.cameraCalc : null
    readonly property bool _defined: !!missionItem && missionItem.structurePolygon.isValid && !missionItem.wizardMode

    spacing: ScreenTools.defaultFontPixelHeight / 4

    OBKPalette { id: _palette }

    OBKLabel {
        objectName: "structureAreaHelp"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        visible: !root._defined
        text: qsTr("Use the Polygon Tools to create the polygon which outlines the structure.")
    }

    OBKLabel {
        objectName: "structureIntervalWarning"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        color: _palette.warningText
        visible: root._defined && root.missionItem.cameraShots > 0 && root._camera.minTriggerInterval.rawValue !== 0
                 && root._camera.minTriggerInterval.rawValue > root.missionItem.timeBetweenShots
        text: root._camera ? qsTr("WARNING: Photo interval is below minimum interval (%1 secs) supported by camera.")
                             .arg(root._camera.minTriggerInterval.rawValue.toFixed(1)) : ""
    }

    SectionHeader { id: _cameraHeader; Layout.fillWidth: true; text: qsTr("Camera"); visible: root._defined }
    CameraCalcCamera {
        Layout.fillWidth: true
        visible: root._defined && _cameraHeader.checked
        cameraCalc: root._camera
    }

    SectionHeader { id: _scanHeader; Layout.fillWidth: true; text: qsTr("Scan"); visible: root._defined }
    ColumnLayout {
        Layout.fillWidth: true
        visible: root._defined && _scanHeader.checked
        CameraCalcGrid {
            Layout.fillWidth: true
            cameraCalc: root._camera
            distanceLabel: qsTr("Scan Distance")
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            OBKLabel { text: qsTr("Structure height") }
            FactTextField { objectName: "structureHeight"; Layout.fillWidth: true; fact: root.missionItem ? root.missionItem.structureHeight : null }
            OBKLabel { text: qsTr("Scan bottom alt") }
            FactTextField { objectName: "structureScanBottomAlt"; Layout.fillWidth: true; fact: root.missionItem ? root.missionItem.scanBottomAlt : null }
            OBKLabel { text: qsTr("Entrance/Exit alt") }
            FactTextField { Layout.fillWidth: true; fact: root.missionItem ? root.missionItem.entranceAlt : null }
            OBKLabel { text: qsTr("Gimbal pitch") }
            FactTextField { Layout.fillWidth: true; fact: root.missionItem ? root.missionItem.gimbalPitch : null }
            FactCheckBox {
                Layout.columnSpan: 2
                text: qsTr("Start scan from top")
                fact: root.missionItem ? root.missionItem.startFromTop : null
            }
        }
        OBKButton {
            objectName: "structureRotateEntryPoint"
            text: qsTr("Rotate Entry Point")
            onClicked: root.missionItem.rotateEntryPoint()
        }
    }

    SectionHeader { id: _statsHeader; Layout.fillWidth: true; text: qsTr("Statistics"); visible: root._defined }
    GridLayout {
        objectName: "structureStatistics"
        columns: 2
        visible: root._defined && _statsHeader.checked
        OBKLabel { text: qsTr("Layers") }
        OBKLabel { objectName: "structureStatLayers"; text: root.missionItem ? root.missionItem.layers.valueString : "" }
        OBKLabel { text: qsTr("Layer Height") }
        OBKLabel { text: root._camera ? root._camera.adjustedFootprintFrontal.valueString + " " + root._camera.adjustedFootprintFrontal.units : "" }
        OBKLabel { text: qsTr("Top Layer Alt") }
        OBKLabel { text: root.missionItem ? root.missionItem.topFlightAlt.toFixed(1) + " m" : "" }
        OBKLabel { text: qsTr("Bottom Layer Alt") }
        OBKLabel { text: root.missionItem ? root.missionItem.bottomFlightAlt.toFixed(1) + " m" : "" }
        OBKLabel { text: qsTr("Photo Count") }
        OBKLabel { objectName: "structureStatPhotoCount"; text: root.missionItem ? root.missionItem.cameraShots : "" }
        OBKLabel { text: qsTr("Photo Interval") }
        OBKLabel { text: root.missionItem ? root.missionItem.timeBetweenShots.toFixed(1) + " " + qsTr("secs") : "" }
    }
}
