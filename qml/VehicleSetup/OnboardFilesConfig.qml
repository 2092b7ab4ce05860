import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The vehicle's own files, as a page of the setup view.
ColumnLayout {
    objectName: "vehicleConfig_onboardFilesPanel"
    spacing: ScreenTools.defaultFontPixelHeight / 2

    OBKLabel {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: qsTr("Browse, download, upload and delete the files stored on your vehicle.")
    }

    FTPFileBrowser {
        Layout.fillWidth: true
        Layout.fillHeight: true
    }
}
