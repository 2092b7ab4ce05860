import QtQuick

import Orbisk
import Orbisk.Controls

// One orientation of a sensor calibration: its picture and how far that orientation has got.
Rectangle {
    id: root

    enum CalState { Idle, Incomplete, InProgress, Completed }

    property int calState: VehicleRotationCal.CalState.Idle
    property string calInProgressText: qsTr("Hold Still")
    property alias imageSource: _image.source

    readonly property var _stateColors: ({
        [VehicleRotationCal.CalState.Idle]: _palette.text,
        [VehicleRotationCal.CalState.Incomplete]: "red",
        [VehicleRotationCal.CalState.InProgress]: "yellow",
        [VehicleRotationCal.CalState.Completed]: "green"
    })
    readonly property var _stateTexts: ({
        [VehicleRotationCal.CalState.Idle]: "",
        [VehicleRotationCal.CalState.Incomplete]: qsTr("Incomplete"),
        [VehicleRotationCal.CalState.InProgress]: calInProgressText,
        [VehicleRotationCal.CalState.Completed]: qsTr("Completed")
    })

    color: _stateColors[calState]

    OBKPalette { id: _palette; colorGroupEnabled: root.enabled }

    // The orientation pictures are drawn in black (arms, wing, L and R marks): they keep the light
    // palette's shade behind them, and the status over them its dark text, in either palette.
    Rectangle {
        anchors.fill: parent
        anchors.margins: 5
        color: "#d9d9d9"

        Image {
            id: _image
            anchors.fill: parent
            fillMode: Image.PreserveAspectFit
            smooth: true
        }

        OBKLabel {
            objectName: "vehicleRotationCal_status"
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            font.pointSize: ScreenTools.mediumFontPointSize
            color: "black"
            text: root._stateTexts[root.calState]
        }
    }
}
