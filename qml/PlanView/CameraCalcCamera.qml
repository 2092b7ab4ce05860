import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The camera a pattern images with: brand and model from the known cameras, or the manual and
// custom cameras; the sensor and lens (typed for the custom camera), orientation and overlaps.
ColumnLayout {
    id: root

    property var cameraCalc: null

    readonly property bool _manual: !!cameraCalc && cameraCalc.isManualCamera
    readonly property bool _custom: !!cameraCalc && cameraCalc.isCustomCamera

    spacing: ScreenTools.defaultFontPixelHeight / 4

    OBKComboBox {
        objectName: "cameraCalcBrand"
        Layout.fillWidth: true
        model: root.cameraCalc ? root.cameraCalc.cameraBrandList : []
        currentIndex: root.cameraCalc ? root.cameraCalc.cameraBrandList.indexOf(root.cameraCalc.cameraBrand) : -1
        onActivated: (index) => root.cameraCalc.cameraBrand = root.cameraCalc.cameraBrandList[index]
    }
    OBKComboBox {
        objectName: "cameraCalcModel"
        Layout.fillWidth: true
        visible: !!root.cameraCalc && root.cameraCalc.cameraModelList.length > 0
        model: root.cameraCalc ? root.cameraCalc.cameraModelList : []
        currentIndex: root.cameraCalc ? root.cameraCalc.cameraModelList.indexOf(root.cameraCalc.cameraModel) : -1
        onActivated: (index) => root.cameraCalc.cameraModel = root.cameraCalc.cameraModelList[index]
    }

    GridLayout {
        Layout.fillWidth: true
        columns: 3
        visible: !root._manual
        enabled: root._custom

        OBKLabel { text: "" }
        OBKLabel { text: qsTr("Width") }
        OBKLabel { text: qsTr("Height") }

        OBKLabel { text: qsTr("Sensor") }
        FactTextField { objectName: "cameraCalcSensorWidth"; Layout.fillWidth: true; fact: root.cameraCalc ? root.cameraCalc.sensorWidth : null }
        FactTextField { Layout.fillWidth: true; fact: root.cameraCalc ? root.cameraCalc.sensorHeight : null }

        OBKLabel { text: qsTr("Image") }
        FactTextField { Layout.fillWidth: true; fact: root.cameraCalc ? root.cameraCalc.imageWidth : null }
        FactTextField { Layout.fillWidth: true; fact: root.cameraCalc ? root.cameraCalc.imageHeight : null }

        OBKLabel { text: qsTr("Focal length") }
        FactTextField {
            objectName: "cameraCalcFocalLength"
            Layout.columnSpan: 2
            Layout.fillWidth: true
            fact: root.cameraCalc ? root.cameraCalc.focalLength : null
        }
    }

    RowLayout {
        visible: !root._manual && !!root.cameraCalc && !root.cameraCalc.fixedOrientation.rawValue
        OBKRadioButton {
            text: qsTr("Landscape")
            checked: !!root.cameraCalc && root.cameraCalc.landscape.rawValue
            onClicked: root.cameraCalc.landscape.rawValue = true
        }
        OBKRadioButton {
            text: qsTr("Portrait")
            checked: !!root.cameraCalc && !root.cameraCalc.landscape.rawValue
            onClicked: root.cameraCalc.landscape.rawValue = false
        }
    }

    GridLayout {
        Layout.fillWidth: true
        columns: 3
        visible: !root._manual
        OBKLabel { text: "" }
        OBKLabel { text: qsTr("Front Lap") }
        OBKLabel { text: qsTr("Side Lap") }
        OBKLabel { text: qsTr("Overlap") }
        FactTextField { objectName: "cameraCalcFrontalOverlap"; Layout.fillWidth: true; fact: root.cameraCalc ? root.cameraCalc.frontalOverlap : null }
        FactTextField { objectName: "cameraCalcSideOverlap"; Layout.fillWidth: true; fact: root.cameraCalc ? root.cameraCalc.sideOverlap : null }
    }

    OBKLabel {
        Layout.fillWidth: true
        visible: !root._manual && !!root.cameraCalc
        text: root.cameraCalc
              ? qsTr("Footprint %1 x %2 m").arg(root.cameraCalc.imageFootprintSide.toFixed(1))
                                             .arg(root.cameraCalc.imageFootprintFrontal.toFixed(1))
              : ""
    }
}
