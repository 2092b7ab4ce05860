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

    RowLayout {
        objectName: "gcsLatitude"
        Layout.fillWidth: true
        spacing: ScreenTools.defaultFontPixelWidth * 2
        OBKLabel { Layout.fillWidth: true; text: qsTr("Latitude") }
        OBKLabel { Layout.alignment: Qt.AlignRight; Layout.minimumWidth: ScreenTools.defaultFontPixelWidth * 12; horizontalAlignment: Text.AlignRight; text: root.shown ? root._position.latitude.toFixed(7) : "" }
    }
    RowLayout {
        objectName: "gcsLongitude"
        Layout.fillWidth: true
        spacing: ScreenTools.defaultFontPixelWidth * 2
        OBKLabel { Layout.fillWidth: true; text: qsTr("Longitude") }
        OBKLabel { Layout.alignment: Qt.AlignRight; Layout.minimumWidth: ScreenTools.defaultFontPixelWidth * 12; horizontalAlignment: Text.AlignRight; text: root.shown ? root._position.longitude.toFixed(7) : "" }
    }
    RowLayout {
        objectName: "gcsHdop"
        Layout.fillWidth: true
        spacing: ScreenTools.defaultFontPixelWidth * 2
        OBKLabel { Layout.fillWidth: true; text: qsTr("HDOP") }
        OBKLabel { Layout.alignment: Qt.AlignRight; Layout.minimumWidth: ScreenTools.defaultFontPixelWidth * 12; horizontalAlignment: Text.AlignRight; text: root._accuracy > 0 && isFinite(root._accuracy) ? root._accuracy.toFixed(1) + " m" : qsTr("N/A") }
    }
}
