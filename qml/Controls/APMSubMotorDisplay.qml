import QtQuick

import Orbisk.Controls

// The picture of a submarine's frame type; other types show nothing.
Item {
    id: root

    property int frameType: 0

    readonly property var _frameImages: ({
        0: "qrc:///qmlimages/Frames/BlueROV1.png",
        1: "qrc:///qmlimages/Frames/Vectored.png",
        2: "qrc:///qmlimages/Frames/Vectored6DOF.png",
        4: "qrc:///qmlimages/Frames/SimpleROV-3.png",
        5: "qrc:///qmlimages/Frames/SimpleROV-4.png"
    })

    Image {
        id: _image
        anchors.fill: parent
        fillMode: Image.PreserveAspectFit
        smooth: true
    }

    Component.onCompleted: {
        const source = _frameImages[frameType]
        console.log("APMSubMotorDisplay: frame type", frameType, source ? source : "has no picture")
        _image.source = source ? source : ""
    }
}
