import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The optical flow camera's latest picture.
Item {
    readonly property var _vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null

    OBKLabel {
        id: _title
        font.bold: true
        text: qsTr("Optical Flow Camera")
    }

    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: _title.bottom
        anchors.topMargin: ScreenTools.defaultFontPixelHeight
        width: parent.width / 2
        height: width * 3 / 4
        fillMode: Image.PreserveAspectFit
        cache: false
        source: _vehicle ? "image://OBKImages/" + _vehicle.id + "/" + _vehicle.flowImageIndex : ""
    }
}
