import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// A path held by a fact, with a button that picks a new one.
RowLayout {
    id: control

    property var fact: null
    property string label: fact ? fact.shortDescription : ""
    property string dialogTitle: label
    property bool selectFolder: true
    property var nameFilters: []
    property string defaultText: qsTr("<not set>")

    spacing: ScreenTools.defaultFontPixelWidth * 2

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0

        OBKLabel {
            Layout.fillWidth: true
            text: control.label
        }

        OBKLabel {
            objectName: "browsePathLabel"
            Layout.fillWidth: true
            font.pointSize: ScreenTools.smallFontPointSize
            elide: Text.ElideMiddle
            text: control.fact && String(control.fact.rawValue) !== "" ? String(control.fact.rawValue) : control.defaultText
        }
    }

    OBKButton {
        objectName: "browseButton"
        text: qsTr("Browse")
        onClicked: {
            _fileDialog.folder = control.fact ? String(control.fact.rawValue) : ""
            _fileDialog.openForLoad()
        }
    }

    OBKFileDialog {
        id: _fileDialog
        title: control.dialogTitle
        selectFolder: control.selectFolder
        nameFilters: control.nameFilters
        onAcceptedForLoad: (file) => control.fact.rawValue = file
    }
}
