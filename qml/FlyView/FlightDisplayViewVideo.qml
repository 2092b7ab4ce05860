import QtQuick
import QtMultimedia

import OBK

// The Fly view's video: the main stream, the thermal stream over it while the camera has one,
// and a local USB camera in place of the stream while that is the source.
Item {
    id: root

    readonly property var _videoManager: Orbisk.videoManager

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    // The outputs come with the receivers (see VideoManager.outputsNeeded): a start that shows no
    // video never starts Qt Multimedia. The manager finds them by their object names.
    Loader {
        id: videoContentLoader
        anchors.fill: parent
        active: root._videoManager ? root._videoManager.outputsNeeded : false
        visible: !(root._videoManager && root._videoManager.isUvc)
        sourceComponent: FlightDisplayViewVideoOutput {
            id: videoContent
            objectName: "videoContent"

            Connections {
                target: root._videoManager
                function onImageFileChanged(filename) {
                    videoContent.grabToImage(function (result) {
                        if (!result.saveToFile(filename)) {
                            console.warn("Error capturing video frame")
                        }
                    })
                }
            }
        }
    }

    // Shown only with a thermal stream; made with the main output, so the thermal receiver finds it.
    Loader {
        id: thermalLoader
        anchors.centerIn: parent
        width: parent.width / 2
        height: parent.height / 2
        active: videoContentLoader.active
        visible: root._videoManager ? root._videoManager.hasThermal : false
        sourceComponent: FlightDisplayViewVideoOutput {
            objectName: "thermalVideo"
            opacity: 0.85
        }
    }

    // The local camera, picked by the description the manager chose, else the system default.
    // Loaded only while it is the source: listing devices starts Qt Multimedia's device monitor.
    Loader {
        id: uvcLoader
        anchors.fill: parent
        active: root._videoManager ? root._videoManager.isUvc : false
        sourceComponent: FlightDisplayViewUVC {
            cameraDescription: root._videoManager ? root._videoManager.uvcVideoSourceID : ""
        }
    }

    // Above every output, so that clicks and drags on the picture reach it.
    OnScreenGimbalControl {
        objectName: "onScreenGimbalControlLayer"
        anchors.fill: parent
        videoWidth: videoContentLoader.width
    }
}
