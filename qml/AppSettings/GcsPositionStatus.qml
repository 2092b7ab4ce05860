import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Where the ground station believes it is, as its position manager reports it.
SettingsGroupLayout {
    id: root
    objectName: "settingsGroup_GCSPosition"

    readonly property var _position: Orbisk.obkPositionManger ? Orbisk.obkPositionManger.gcsPosition : null
    readonly property bool _valid: _position !== null && _position.isValid

    heading: qsTranslate("RemoteID.SettingsUI.json", "GCS Position")

    OBKLabel {
        objectName: "gcsPositionText"
        Layout.fillWidth: true
        text: root._valid ? qsTr("Latitude %1, longitude %2").arg(root._position.latitude.toFixed(7))
                                                               .arg(root._position.longitude.toFixed(7))
                          : qsTr("No ground station position")
    }
}
