import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// A page whose settings come with another area of the program; until then
// it says so.
SettingsPage {
    id: root

    property string pageName

    objectName: "settingsPage_" + pageName.replace(/[^A-Za-z0-9]/g, "")

    OBKLabel {
        objectName: "placeholderText"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: qsTr("The %1 settings are not available in this version yet.").arg(root.pageName)
    }
}
