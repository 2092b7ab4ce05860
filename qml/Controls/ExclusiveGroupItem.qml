import QtQuick
import QtQuick.Controls

// The base of an item that takes part in a ButtonGroup although it is no button.
Item {
    id: control

    property bool checked: false
    property ButtonGroup buttonGroup: null

    onButtonGroupChanged: {
        if (buttonGroup) {
            buttonGroup.addButton(control)
        }
    }
}
