import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// A collapsible section title: checked means expanded.
CheckBox {
    id: control

    property color color: _palette.text
    property bool showSpacer: true
    property ButtonGroup buttonGroup: null

    checked: true
    padding: 0
    focusPolicy: Qt.ClickFocus

    onButtonGroupChanged: {
        if (buttonGroup) {
            buttonGroup.addButton(control)
        }
    }

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    indicator: Item {}

    contentItem: ColumnLayout {
        spacing: 0

        Item {
            Layout.preferredHeight: ScreenTools.defaultFontPixelWidth / 2
            visible: control.showSpacer
        }

        OBKLabel {
            id: _title
            Layout.fillWidth: true
            text: control.text
            color: control.color

            OBKColoredImage {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: parent.height / 2
                width: height
                source: "/qmlimages/arrow-down.png"
                color: control.color
                visible: !control.checked
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: control.color
        }
    }
}
