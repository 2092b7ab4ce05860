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

    FlightDisplayViewVideoOutput {
        id: videoContent
        objectName: "videoContent"
        anchors.fill: parent
        visible: !(root._videoManager && root._videoManager.isUvc)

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

    // Loaded from the start, so the thermal receiver finds its output; shown only with a thermal stream.
    Loader {
        id: thermalLoader
        anchors.centerIn: parent
        width: parent.width / 2
        height: parent.height / 2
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
        sourceComponent: Item {
            MediaDevices {
                id: mediaDevices
            }

            CaptureSession {
                camera: Camera {
                    active: true
                    cameraDevice: {
                        const wanted = root._videoManager ? root._videoManager.uvcVideoSourceID : ""
                        const inputs = mediaDevices.videoInputs
                        for (let index = 0; index < inputs.length; ++index) {
                            if (inputs[index].description === wanted) {
                                return inputs[index]
                            }
                        }
                        return mediaDevices.defaultVideoInput
                    }
                }
                videoOutput: uvcOutput
            }

            VideoOutput {
                id: uvcOutput
                objectName: "uvcVideo"
                anchors.fill: parent
            }
        }
    }

    // Above every output, so that clicks and drags on the picture reach it.
    OnScreenGimbalControl {
        objectName: "onScreenGimbalControlLayer"
        anchors.fill: parent
        videoWidth: videoContent.width
    }
}
