import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Where the ground station believes it is, as its position manager reports it; shown only
// while it knows.
SettingsGroupLayout {
    id: root
    objectName: "settingsGroup_GCSPosition"

    readonly property var _manager: Orbisk.obkPositionManger
    readonly property var _position: _manager ? _manager.gcsPosition : null
    readonly property bool shown: _position !== null && _position.isValid
    readonly property real _accuracy: _manager ? _manager.gcsPositionHorizontalAccuracy : 0

    heading: qsTranslate("RemoteID.SettingsUI.json", "GCS Position")

    LabelledLabel {
        objectName: "gcsLatitude"
        Layout.fillWidth: true
        label: qsTr("Latitude")
        labelText: root.shown ? root._position.latitude.toFixed(7) : ""
    }
    LabelledLabel {
        objectName: "gcsLongitude"
        Layout.fillWidth: true
        label: qsTr("Longitude")
        labelText: root.shown ? root._position.longitude.toFixed(7) : ""
    }
    LabelledLabel {
        objectName: "gcsHdop"
        Layout.fillWidth: true
        label: qsTr("HDOP")
        labelText: root._accuracy > 0 && isFinite(root._accuracy) ? root._accuracy.toFixed(1) + " m" : qsTr("N/A")
    }
}
