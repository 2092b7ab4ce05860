import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Which MAVLink actions file the Fly View and the joystick buttons use, chosen
// among the JSON files of the actions folder (read once, when shown).
SettingsGroupLayout {
    id: root
    objectName: "settingsGroup_MAVLinkActions"

    readonly property var _actions: Orbisk.settingsManager.mavlinkActionsSettings
    readonly property string _folder: Orbisk.settingsManager.appSettings.mavlinkActionsSavePath
    readonly property var _files: [qsTr("<None>")].concat(OBKFileDialogController.getFiles(_folder, ["*.json"]))
    readonly property bool _haveFiles: _files.length > 1

    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 35
    heading: qsTranslate("FlyView.SettingsUI.json", "MAVLink Actions")
    headingDescription: qsTr("Action JSON files should be created in the '%1' folder.").arg(_folder)

    Repeater {
        model: [
            { label: qsTr("Fly View Actions"), fact: root._actions.flyViewActionsFile, name: "flyViewActionsCombo" },
            { label: qsTr("Joystick Actions"), fact: root._actions.joystickActionsFile, name: "joystickActionsCombo" }
        ]

        LabelledComboBox {
            required property var modelData
            objectName: modelData.name
            Layout.fillWidth: true
            label: modelData.label
            model: root._files
            enabled: root._haveFiles
            // A stored file that is gone shows "<None>" and keeps its value until a choice is made.
            Component.onCompleted: currentIndex = Math.max(0, root._files.indexOf(modelData.fact.rawValue))
            onActivated: index => modelData.fact.rawValue = index === 0 ? "" : root._files[index]
        }
    }
}
