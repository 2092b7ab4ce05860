import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The plan's name, the templates to start from, the vehicle it is for and the expected home.
ColumnLayout {
    id: root

    property var planView: null
    property var editorObject: null

    readonly property var _pmc: planView ? planView.planMasterController : null
    readonly property var _missionController: planView ? planView.missionController : null
    readonly property var _settingsItem: _missionController && _missionController.visualItems.count > 0
                                         ? _missionController.visualItems.get(0) : null
    readonly property var _vehicle: _pmc ? _pmc.controllerVehicle : null

    width: parent ? parent.width : 0
    spacing: ScreenTools.defaultFontPixelHeight / 4

    OBKLabel { text: qsTr("Plan File") }
    OBKTextField {
        objectName: "planInfoFileName"
        Layout.fillWidth: true
        placeholderText: qsTr("Untitled")
        text: root._pmc ? root._pmc.currentPlanFileName : ""
        onEditingFinished: if (root._pmc) root._pmc.currentPlanFileName = text
    }

    OBKLabel {
        text: qsTr("Plan Templates")
        visible: !!root._pmc && root._pmc.showCreateFromTemplate
    }
    Flow {
        Layout.fillWidth: true
        visible: !!root._pmc && root._pmc.showCreateFromTemplate
        spacing: ScreenTools.defaultFontPixelWidth
        Repeater {
            model: root._pmc ? root._pmc.planCreators : null
            delegate: Column {
                required property var object
                objectName: "planTemplate_" + object.name
                spacing: 2
                Image {
                    width: ScreenTools.defaultFontPixelWidth * 9
                    height: width * 0.75
                    source: object.imageResource
                    sourceSize: Qt.size(width * 2, height * 2)
                    fillMode: Image.PreserveAspectFit
                    MouseArea {
                        anchors.fill: parent
                        // The blank template only says the plan is built by hand: its createPlan
                        // would clear the plan and, with it, that choice.
                        onClicked: {
                            if (object.blankPlan) {
                                root._pmc.userSelectedManualCreation = true
                            } else {
                                object.createPlan(root.planView.editorMap.center)
                            }
                        }
                    }
                }
                // Two-word names ("Corridor Scan") take two lines rather than running into the next.
                OBKLabel {
                    text: object.name
                    width: ScreenTools.defaultFontPixelWidth * 9
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    OBKLabel { text: qsTr("Vehicle Info"); font.bold: true }
    OBKLabel {
        objectName: "planInfoVehicle"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: root._vehicle ? root._vehicle.firmwareTypeString + " " + root._vehicle.vehicleTypeString : ""
    }

    OBKLabel { text: qsTr("Expected Home Position"); font.bold: true }
    OBKLabel {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: root._missionController && root._missionController.homePositionSet
              ? qsTr("Drag to move home position. Click to set new position.") : qsTr("Click in map to set position")
    }
    RowLayout {
        Layout.fillWidth: true
        OBKLabel { text: qsTr("Altitude (AMSL)") }
        FactTextField {
            Layout.fillWidth: true
            fact: root._settingsItem ? root._settingsItem.plannedHomePositionAltitude : null
        }
    }
    OBKLabel {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: qsTr("Actual position/alt set by vehicle at flight time.")
    }
}
