import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// Which action each button of the joystick triggers, and whether it repeats while held.
ColumnLayout {
    id: root
    objectName: "joystickButtons"
    spacing: ScreenTools.defaultFontPixelHeight / 2

    required property var joystick

    property int _button: 0
    property var _assignments: []

    function _buttonNumbers() {
        const numbers = []
        for (let i = 0; i < joystick.buttonCount; i++) {
            numbers.push(String(i))
        }
        return numbers
    }

    function _canRepeat(title) {
        const actions = joystick.assignableActions
        for (let i = 0; i < actions.count; i++) {
            const action = actions.get(i)
            if (action.action === title) {
                return action.canRepeat
            }
        }
        return false
    }

    function _rebuild() {
        const rows = []
        const names = joystick.buttonActions
        for (let i = 0; i < names.length; i++) {
            if (names[i] !== joystick.buttonActionNone) {
                rows.push({ button: i, action: names[i], repeat: joystick.getButtonRepeat(i) })
            }
        }
        _assignments = rows
        const index = joystick.assignableActionTitles.indexOf(joystick.getButtonAction(_button))
        actionCombo.currentIndex = index < 0 ? 0 : index
        repeatCheck.checked = joystick.getButtonRepeat(_button)
    }

    Component.onCompleted: _rebuild()
    on_ButtonChanged: _rebuild()

    Connections {
        target: root.joystick
        function onButtonActionsChanged() { root._rebuild() }
    }

    OBKLabel {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: qsTr("Multiple buttons that have the same action must be pressed simultaneously to invoke the action.")
    }

    RowLayout {
        spacing: ScreenTools.defaultFontPixelWidth

        OBKComboBox {
            objectName: "buttonNumberCombo"
            model: root._buttonNumbers()
            onActivated: (index) => root._button = index
        }
        OBKComboBox {
            id: actionCombo
            objectName: "buttonActionCombo"
            Layout.fillWidth: true
            model: root.joystick.assignableActionTitles
            onActivated: (index) => root.joystick.setButtonAction(root._button, textAt(index))
        }
        OBKCheckBox {
            id: repeatCheck
            objectName: "repeatCheckBox"
            text: qsTr("Repeat")
            enabled: root._canRepeat(actionCombo.currentText)
            onClicked: {
                root.joystick.setButtonRepeat(root._button, checked)
                root._rebuild()
            }
        }
    }

    GridLayout {
        columns: 3
        columnSpacing: ScreenTools.defaultFontPixelWidth
        Repeater {
            model: root._assignments
            delegate: OBKLabel { text: String(modelData.button); Layout.row: index; Layout.column: 0 }
        }
        Repeater {
            model: root._assignments
            delegate: OBKLabel { text: modelData.action; Layout.row: index; Layout.column: 1 }
        }
        Repeater {
            model: root._assignments
            delegate: OBKLabel { text: modelData.repeat ? qsTr("Repeat") : ""; Layout.row: index; Layout.column: 2 }
        }
    }
}
