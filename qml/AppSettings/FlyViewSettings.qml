import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

SettingsPage {
    id: root
    objectName: "settingsPage_FlyView"

    readonly property var _app: Orbisk.settingsManager.appSettings
    readonly property var _fly: Orbisk.settingsManager.flyViewSettings
    readonly property bool _checklistAvailable: Orbisk.corePlugin.options.preFlightChecklistUrl.toString().length > 0
    readonly property var _sectionFacts: [
        [_app.useChecklist, _app.enforceChecklist, _app.enableMultiVehiclePanel, _fly.keepMapCenteredOnVehicle,
         _fly.showLogReplayStatusBar, _fly.showSimpleCameraControl, _fly.updateHomePosition, _fly.enableAutomaticMissionPopups],
        [_fly.guidedMinimumAltitude, _fly.guidedMaximumAltitude, _fly.maxGoToLocationDistance,
         _fly.forwardFlightGoToLocationLoiterRad, _fly.goToLocationRequiresConfirmInGuided],
        null,
        [_app.virtualJoystick, _app.virtualJoystickAutoCenterThrottle, _app.virtualJoystickLeftHandedMode],
        [_fly.showAdditionalIndicatorsCompass, _fly.lockNoseUpCompass, _fly.instrumentQmlFile2]
    ]

    function sectionVisible(index) {
        const facts = _sectionFacts[index]
        return facts === null || facts.some(fact => fact.userVisible)
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_General"
        Layout.fillWidth: true
        heading: qsTranslate("FlyView.SettingsUI.json", "General")
        visible: root.sectionShown(0) && root.sectionVisible(0)

        SettingsFactRow { id: _useChecklist; fact: root._app.useChecklist; condition: root._checklistAvailable }
        SettingsFactRow {
            fact: root._app.enforceChecklist
            condition: root._checklistAvailable && _useChecklist.visible
            controlEnabled: root._app.useChecklist.rawValue
        }
        Repeater {
            model: [root._app.enableMultiVehiclePanel, root._fly.keepMapCenteredOnVehicle, root._fly.showLogReplayStatusBar,
                    root._fly.showSimpleCameraControl, root._fly.updateHomePosition, root._fly.enableAutomaticMissionPopups]
            SettingsFactRow { required property var modelData; fact: modelData }
        }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_GuidedCommands"
        Layout.fillWidth: true
        heading: qsTranslate("FlyView.SettingsUI.json", "Guided Commands")
        visible: root.sectionShown(1) && root.sectionVisible(1)

        Repeater {
            model: [root._fly.guidedMinimumAltitude, root._fly.guidedMaximumAltitude, root._fly.maxGoToLocationDistance,
                    root._fly.forwardFlightGoToLocationLoiterRad]
            SettingsFactRow { required property var modelData; fact: modelData; kind: "field" }
        }
        SettingsFactRow { fact: root._fly.goToLocationRequiresConfirmInGuided }
    }

    MavlinkActionSettings {
        Layout.fillWidth: true
        visible: root.sectionShown(2)
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_VirtualJoystick"
        Layout.fillWidth: true
        heading: qsTranslate("FlyView.SettingsUI.json", "Virtual Joystick")
        visible: root.sectionShown(3) && root.sectionVisible(3)

        SettingsFactRow { fact: root._app.virtualJoystick }
        SettingsFactRow { fact: root._app.virtualJoystickAutoCenterThrottle; controlEnabled: root._app.virtualJoystick.rawValue }
        SettingsFactRow { fact: root._app.virtualJoystickLeftHandedMode; controlEnabled: root._app.virtualJoystick.rawValue }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_InstrumentPanel"
        Layout.fillWidth: true
        heading: qsTranslate("FlyView.SettingsUI.json", "Instrument Panel")
        visible: root.sectionShown(4) && root.sectionVisible(4)

        SettingsFactRow { fact: root._fly.showAdditionalIndicatorsCompass }
        SettingsFactRow { fact: root._fly.lockNoseUpCompass }
        SettingsFactRow { fact: root._fly.instrumentQmlFile2; kind: "combo" }
    }
}
