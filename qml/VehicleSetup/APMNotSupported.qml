import QtQuick

import Orbisk.Controls

// The page and tile of a setup page this vehicle type has no form of.
Item {
    objectName: "apmNotSupported"
    implicitWidth: _label.implicitWidth
    implicitHeight: _label.implicitHeight

    OBKLabel {
        id: _label
        anchors.centerIn: parent
        text: qsTr("Not supported")
    }
}
