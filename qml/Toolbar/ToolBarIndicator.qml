import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The frame of one tool-bar indicator: a tinted icon, a value beside it, and its page in the
// indicator drawer on a click (or `clicked` when it has no page). Further items given to it
// follow the value.
Item {
    id: control

    property url iconSource
    property color iconColor: _palette.text
    property string valueText
    property color valueColor: _palette.text
    property Component pageComponent: null
    default property alias extraContent: _row.data

    signal clicked

    implicitWidth: _row.implicitWidth
    implicitHeight: ScreenTools.toolbarHeight

    function openPage() {
        if (pageComponent) {
            mainWindow.showIndicatorDrawer(pageComponent, control)
        }
    }

    OBKPalette { id: _palette }

    RowLayout {
        id: _row
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        spacing: ScreenTools.defaultFontPixelWidth / 2

        OBKColoredImage {
            objectName: control.objectName + "_icon"
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredHeight: control.height * 0.55
            Layout.preferredWidth: Layout.preferredHeight
            visible: control.iconSource.toString() !== ""
            source: control.iconSource
            color: control.iconColor
        }

        OBKLabel {
            objectName: control.objectName + "_value"
            Layout.alignment: Qt.AlignVCenter
            visible: text !== ""
            text: control.valueText
            color: control.valueColor
        }
    }

    MouseArea {
        objectName: control.objectName + "_mouseArea"
        anchors.fill: parent
        onClicked: control.pageComponent ? control.openPage() : control.clicked()
    }
}
