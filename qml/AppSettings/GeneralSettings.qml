import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

SettingsPage {
    id: root
    objectName: "settingsPage_General"

    readonly property var _app: Orbisk.settingsManager.appSettings
    readonly property var _units: Orbisk.settingsManager.unitsSettings
    readonly property var _sectionFacts: [
        [_app.qLocaleLanguage, _app.indoorPalette, _app.followTarget, _app.audioVolume, _app.androidDontSaveToSDCard,
         _app.uiScalePercent, _app.savePath, _app.clearSettingsNextBoot],
        [_app.preferredFirmwareClass, _app.preferredVehicleClass],
        _units.userVisible ? [_units.horizontalDistanceUnits, _units.verticalDistanceUnits, _units.areaUnits,
                              _units.speedUnits, _units.temperatureUnits] : []
    ]

    function sectionVisible(index) {
        return _sectionFacts[index].some(fact => fact.userVisible)
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_General"
        Layout.fillWidth: true
        heading: qsTranslate("General.SettingsUI.json", "General")
        visible: root.sectionShown(0) && root.sectionVisible(0)

        SettingsRow {
            fact: root._app.qLocaleLanguage
            LabelledFactComboBox {
                Layout.fillWidth: true
                label: fact.label
                fact: root._app.qLocaleLanguage
                indexModel: false
                comboBox.objectName: "settingsComboBox_qLocaleLanguage"
            }
        }
        SettingsRow {
            fact: root._app.indoorPalette
            LabelledFactComboBox { Layout.fillWidth: true; label: fact.label; fact: root._app.indoorPalette; indexModel: false }
        }
        SettingsRow {
            fact: root._app.followTarget
            LabelledFactComboBox { Layout.fillWidth: true; label: fact.label; fact: root._app.followTarget; indexModel: false }
        }
        SettingsRow {
            fact: root._app.audioVolume

            RowLayout {
                Layout.fillWidth: true
                spacing: ScreenTools.defaultFontPixelWidth

                FactTextFieldSlider {
                    id: _volume
                    objectName: "settingsAudioVolume"
                    Layout.fillWidth: true
                    label: root._app.audioVolume.label
                    fact: root._app.audioVolume
                    showEnableCheckbox: true
                    enableCheckBoxChecked: !root._app.audioMuted.rawValue
                    onEnableCheckboxClicked: {
                        const audioOn = enableCheckBoxChecked
                        if (audioOn && root._app.audioVolume.rawValue <= 0) {
                            root._app.audioVolume.rawValue = 75
                        }
                        root._app.audioMuted.rawValue = !audioOn
                        enableCheckBoxChecked = Qt.binding(() => !root._app.audioMuted.rawValue)
                    }
                }

                OBKButton {
                    objectName: "settingsAudioTest"
                    text: qsTranslate("General.SettingsUI.json", "Test")
                    enabled: !root._app.audioMuted.rawValue && root._app.audioVolume.rawValue > 0
                    onClicked: Orbisk.testAudioOutput()
                }
            }
        }
        SettingsRow {
            fact: root._app.androidDontSaveToSDCard
            condition: ScreenTools.isMobile
            FactCheckBoxSlider {
                objectName: "settingsCheckBox_androidDontSaveToSDCard"
                Layout.fillWidth: true; text: fact.label; fact: root._app.androidDontSaveToSDCard
            }
        }
        SettingsRow {
            fact: root._app.uiScalePercent
            LabelledFactIncrementer { Layout.fillWidth: true; label: fact.label; fact: root._app.uiScalePercent; step: 5 }
        }
        SettingsRow {
            fact: root._app.savePath
            condition: !ScreenTools.isMobile
            LabelledFactBrowse { Layout.fillWidth: true; label: fact.label; fact: root._app.savePath }
        }
        SettingsRow {
            fact: root._app.clearSettingsNextBoot
            FactCheckBoxSlider {
                objectName: "settingsCheckBox_clearSettingsNextBoot"
                Layout.fillWidth: true; text: fact.label; fact: root._app.clearSettingsNextBoot
            }
        }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_VehiclePreferences"
        Layout.fillWidth: true
        heading: qsTranslate("General.SettingsUI.json", "Vehicle Preferences")
        visible: root.sectionShown(1) && root.sectionVisible(1)

        Repeater {
            model: [root._app.preferredFirmwareClass, root._app.preferredVehicleClass]
            SettingsRow {
                required property var modelData
                fact: modelData
                LabelledFactComboBox { Layout.fillWidth: true; label: modelData.label; fact: modelData; indexModel: false }
            }
        }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_Units"
        Layout.fillWidth: true
        heading: qsTranslate("General.SettingsUI.json", "Units")
        visible: root.sectionShown(2) && root.sectionVisible(2)

        Repeater {
            model: root._sectionFacts[2]
            SettingsRow {
                required property var modelData
                fact: modelData
                LabelledFactComboBox { Layout.fillWidth: true; label: modelData.label; fact: modelData; indexModel: false }
            }
        }
    }
}
