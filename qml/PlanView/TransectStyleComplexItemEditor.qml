import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The editor the survey and the corridor share: only the help text until the pattern's area is
// drawn, then four tabs: the grid (imaging numbers, the pattern's own values, statistics), the
// camera, terrain following and presets. The pattern supplies its help text, the title of its
// values and the component that shows them (which gets `missionItem` and `forPresets`).
ColumnLayout {
    id: root

    property var missionItem: null
    property var planView: null
    property string areaHelp
    property bool areaDefined: false
    property string transectTitle
    property Component transectValues: null

    readonly property var _camera: missionItem ? missionItem.cameraCalc : null
    readonly property var _vehicle: planView ? planView.planMasterController.controllerVehicle : null
    readonly property bool _showTabs: !!missionItem && areaDefined && !missionItem.wizardMode
    readonly property bool _aboveTerrain: !!_camera && _camera.distanceMode === Orbisk.AltitudeFrameCalcAboveTerrain
    readonly property bool _presetsFirst: Orbisk.settingsManager.planViewSettings.displayPresetsTabFirst.rawValue
    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 4

    spacing: _margin

    OBKPalette { id: _palette }

    OBKLabel {
        objectName: "transectAreaHelp"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        visible: !root._showTabs
        text: root.areaHelp
    }

    OBKTabBar {
        id: _tabs
        objectName: "transectEditorTabs"
        Layout.fillWidth: true
        visible: root._showTabs
        Component.onCompleted: currentIndex = root._presetsFirst ? 2 : 0
        OBKTabButton { objectName: "transectTab_grid"; icon.source: "/qmlimages/Plan.svg" }
        OBKTabButton { objectName: "transectTab_camera"; icon.source: "/qmlimages/camera_photo.svg" }
        OBKTabButton { objectName: "transectTab_terrain"; icon.source: "/qmlimages/ReturnToHomeAltitude.svg" }
        OBKTabButton { objectName: "transectTab_presets"; icon.source: "/qmlimages/Gears.svg"; visible: !!root.missionItem && root.missionItem.presetsSupported }
    }

    // Grid
    ColumnLayout {
        objectName: "transectGridPage"
        Layout.fillWidth: true
        visible: root._showTabs && _tabs.currentIndex === 0
        spacing: root._margin

        OBKLabel {
            objectName: "transectIntervalWarning"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: _palette.warningText
            visible: !!root._camera && root.missionItem.cameraShots > 0 && root._camera.minTriggerInterval.rawValue !== 0
                     && root._camera.minTriggerInterval.rawValue > root.missionItem.timeBetweenShots
            text: root._camera ? qsTr("WARNING: Photo interval is below minimum interval (%1 secs) supported by camera.")
                                 .arg(root._camera.minTriggerInterval.rawValue.toFixed(1)) : ""
        }

        CameraCalcGrid {
            Layout.fillWidth: true
            cameraCalc: root._camera
        }

        SectionHeader {
            id: _valuesHeader
            Layout.fillWidth: true
            text: root.transectTitle
        }
        Loader {
            Layout.fillWidth: true
            visible: _valuesHeader.checked
            sourceComponent: root.transectValues
            onLoaded: {
                item.missionItem = Qt.binding(() => root.missionItem)
                item.forPresets = false
            }
        }

        OBKButton {
            objectName: "transectRotateEntryPoint"
            text: qsTr("Rotate Entry Point")
            onClicked: root.missionItem.rotateEntryPoint()
        }

        SectionHeader {
            id: _statsHeader
            Layout.fillWidth: true
            text: qsTr("Statistics")
        }
        GridLayout {
            objectName: "transectStatistics"
            columns: 2
            visible: _statsHeader.checked
            OBKLabel { text: qsTr("Survey Area") }
            OBKLabel {
                objectName: "transectStatArea"
                text: root.missionItem
                      ? Orbisk.unitsConversion.squareMetersToAppSettingsAreaUnits(root.missionItem.coveredArea).toFixed(2)
                        + " " + Orbisk.unitsConversion.appSettingsAreaUnitsString
                      : ""
            }
            OBKLabel { text: qsTr("Photo Count") }
            OBKLabel { objectName: "transectStatPhotoCount"; text: root.missionItem ? root.missionItem.cameraShots : "" }
            OBKLabel { text: qsTr("Photo Interval") }
            OBKLabel { text: root.missionItem ? root.missionItem.timeBetweenShots.toFixed(1) + " " + qsTr("secs") : "" }
            OBKLabel { text: qsTr("Trigger Distance") }
            OBKLabel {
                text: root._camera ? root._camera.adjustedFootprintFrontal.valueString + " " + root._camera.adjustedFootprintFrontal.units : ""
            }
        }
    }

    // Camera
    CameraCalcCamera {
        objectName: "transectCameraPage"
        Layout.fillWidth: true
        visible: root._showTabs && _tabs.currentIndex === 1
        cameraCalc: root._camera
    }

    // Terrain
    GridLayout {
        objectName: "transectTerrainPage"
        Layout.fillWidth: true
        columns: 2
        visible: root._showTabs && _tabs.currentIndex === 2

        readonly property var _options: Orbisk.corePlugin ? Orbisk.corePlugin.options : undefined
        readonly property var _modes: {
            const modes = [Orbisk.AltitudeFrameRelative]
            if ((!_options || _options.showMissionAbsoluteAltitude) && !!root._camera && root._camera.isManualCamera) {
                modes.push(Orbisk.AltitudeFrameAbsolute)
            }
            modes.push(Orbisk.AltitudeFrameCalcAboveTerrain)
            if (root._vehicle && root._vehicle.supports && root._vehicle.supports.terrainFrame) {
                modes.push(Orbisk.AltitudeFrameTerrain)
            }
            return modes
        }

        OBKLabel { text: qsTr("Altitude mode") }
        OBKComboBox {
            objectName: "transectDistanceMode"
            Layout.fillWidth: true
            textRole: "text"
            model: parent._modes.map(mode => ({ text: Orbisk.altitudeFrameShortDescription(mode), mode: mode }))
            currentIndex: root._camera ? parent._modes.indexOf(root._camera.distanceMode) : -1
            onActivated: (index) => root._camera.distanceMode = parent._modes[index]
        }
        OBKLabel { text: qsTr("Tolerance") }
        FactTextField {
            Layout.fillWidth: true
            enabled: root._aboveTerrain
            fact: root.missionItem ? root.missionItem.terrainAdjustTolerance : null
        }
        OBKLabel { text: qsTr("Max Climb Rate") }
        FactTextField {
            Layout.fillWidth: true
            enabled: root._aboveTerrain
            fact: root.missionItem ? root.missionItem.terrainAdjustMaxClimbRate : null
        }
        OBKLabel { text: qsTr("Max Descent Rate") }
        FactTextField {
            Layout.fillWidth: true
            enabled: root._aboveTerrain
            fact: root.missionItem ? root.missionItem.terrainAdjustMaxDescentRate : null
        }
    }

    // Presets
    ColumnLayout {
        objectName: "transectPresetsPage"
        Layout.fillWidth: true
        visible: root._showTabs && _tabs.currentIndex === 3
        spacing: root._margin

        OBKComboBox {
            id: _presetCombo
            objectName: "transectPresetList"
            Layout.fillWidth: true
            model: root.missionItem ? root.missionItem.presetNames : []
        }
        RowLayout {
            OBKButton {
                objectName: "transectApplyPreset"
                text: qsTr("Apply Preset")
                enabled: _presetCombo.currentIndex >= 0
                onClicked: root.missionItem.loadPreset(_presetCombo.currentText)
            }
            OBKButton {
                objectName: "transectDeletePreset"
                text: qsTr("Delete Preset")
                enabled: _presetCombo.currentIndex >= 0
                onClicked: {
                    const name = _presetCombo.currentText
                    mainWindow._showMessageDialogWorker(mainWindow, qsTr("Delete Preset"),
                                                        qsTr("Are you sure you want to delete '%1' preset?").arg(name),
                                                        Dialog.Yes | Dialog.No, () => root.missionItem.deletePreset(name))
                }
            }
        }
        OBKButton {
            objectName: "transectSavePreset"
            text: qsTr("Save Settings As New Preset")
            onClicked: _savePresetComponent.createObject(mainWindow.contentItem).open()
        }

        CameraCalcGrid {
            Layout.fillWidth: true
            cameraCalc: root._camera
        }
        Loader {
            Layout.fillWidth: true
            sourceComponent: root.transectValues
            onLoaded: {
                item.missionItem = Qt.binding(() => root.missionItem)
                item.forPresets = true
            }
        }
    }

    Component {
        id: _savePresetComponent
        OBKPopupDialog {
            id: _saveDialog
            objectName: "transectSavePresetDialog"
            title: qsTr("Save Preset")
            buttons: Dialog.Save | Dialog.Cancel
            acceptButtonEnabled: _nameField.text.trim() !== "" && _nameField.text.indexOf("/") < 0

            ColumnLayout {
                width: ScreenTools.defaultFontPixelWidth * 40
                OBKLabel {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: qsTr("Save the current settings as a named preset.")
                }
                OBKTextField {
                    id: _nameField
                    objectName: "transectPresetName"
                    Layout.fillWidth: true
                    placeholderText: qsTr("Enter preset name")
                }
                OBKLabel {
                    objectName: "transectPresetNameError"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    color: _palette.warningText
                    text: _nameField.text.trim() === "" ? qsTr("Preset name cannot be blank.")
                          : _nameField.text.indexOf("/") >= 0 ? qsTr("Preset name cannot include the \"/\" character.")
                          : ""
                    visible: text !== ""
                }
            }
            onAccepted: root.missionItem.savePreset(_nameField.text.trim())
        }
    }
}
