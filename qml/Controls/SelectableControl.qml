import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// Shows the control whose QML file the fact `selectedControl` names; a right
// click (or a press and hold) offers a choice of another one above it.
Control {
    id: control

    property var selectedControl: null
    property bool selectionUIRightAnchor: false
    readonly property alias innerControl: _loader.item

    padding: 0
    contentItem: Loader {
        id: _loader
        source: control.selectedControl ? control.selectedControl.rawValue : ""
    }

    function _showSelection() {
        if (selectedControl) {
            _selectionRow.visible = true
        }
    }

    // Handlers rather than a mouse area, so that the loaded control keeps its own presses.
    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: !ScreenTools.isMobile
        onTapped: control._showSelection()
    }
    TapHandler {
        onLongPressed: control._showSelection()
    }

    Row {
        id: _selectionRow
        objectName: "selectableControl_selection"
        anchors.bottom: parent.top
        anchors.left: control.selectionUIRightAnchor ? undefined : parent.left
        anchors.right: control.selectionUIRightAnchor ? parent.right : undefined
        spacing: ScreenTools.defaultFontPixelWidth / 2
        visible: false
        z: 1

        OBKButton {
            objectName: "selectableControl_unlock"
            iconSource: "qrc:/InstrumentValueIcons/lock-open.svg"
            onClicked: _selectionRow.visible = false
        }

        FactComboBox {
            objectName: "selectableControl_combo"
            fact: control.selectedControl
            indexModel: false
            sizeToContents: true
        }
    }
}
