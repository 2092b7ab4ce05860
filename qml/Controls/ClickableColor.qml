import QtQuick
import QtQuick.Dialogs

// A colour swatch; a click lets the operator pick another colour.
Rectangle {
    id: control

    signal colorSelected(color color)

    width: 80
    height: 20
    border.width: 1
    border.color: "black"

    ColorDialog {
        id: _dialog
        onAccepted: control.colorSelected(selectedColor)
    }

    MouseArea {
        anchors.fill: parent
        onClicked: {
            _dialog.selectedColor = control.color
            _dialog.open()
        }
    }
}
