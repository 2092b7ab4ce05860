import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The shared stick-calibration page, in its thin form: the status line and the cancel and next
// buttons the controller drives, and beside them the setup and monitor pieces its host adds.
ColumnLayout {
    id: root
    spacing: ScreenTools.defaultFontPixelHeight / 2

    required property var controller
    property bool useDeadband: false
    property Component additionalSetupComponent
    property Component additionalMonitorComponent
    property alias statusText: statusLabel
    property alias cancelButton: cancelButton
    property alias nextButton: nextButton

    OBKLabel {
        id: statusLabel
        objectName: "calibrationStatus"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
    }

    RowLayout {
        OBKButton { id: cancelButton; objectName: "calibrationCancel"; text: qsTr("Cancel"); enabled: false }
        OBKButton { id: nextButton; objectName: "calibrationNext"; text: qsTr("Calibrate"); enabled: false }
    }

    Loader {
        Layout.fillWidth: true
        sourceComponent: root.additionalSetupComponent
    }

    Loader {
        Layout.fillWidth: true
        sourceComponent: root.additionalMonitorComponent
    }
}
