import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

SettingsPage {
    id: root
    objectName: "settingsPage_PlanView"

    readonly property var _app: Orbisk.settingsManager.appSettings
    readonly property var _plan: Orbisk.settingsManager.planViewSettings
    readonly property var _facts: [_app.defaultMissionItemAltitude, _plan.vtolTransitionDistance, _plan.useConditionGate,
                                   _plan.takeoffItemNotRequired, _plan.allowMultipleLandingPatterns]

    function sectionVisible(index) {
        return _facts.some(fact => fact.userVisible)
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_General"
        Layout.fillWidth: true
        heading: qsTranslate("PlanView.SettingsUI.json", "General")
        visible: root.sectionShown(0) && root.sectionVisible(0)

        SettingsFactRow { fact: root._app.defaultMissionItemAltitude; kind: "field" }
        SettingsFactRow { fact: root._plan.vtolTransitionDistance; kind: "field" }
        SettingsFactRow { fact: root._plan.useConditionGate }
        SettingsFactRow { fact: root._plan.takeoffItemNotRequired }
        SettingsFactRow { fact: root._plan.allowMultipleLandingPatterns }
    }
}
