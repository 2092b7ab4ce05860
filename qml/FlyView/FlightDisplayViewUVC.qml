import QtQuick
import QtMultimedia

// A local camera's picture: the camera of the given description, else the system default.
Item {
    id: root

    // The description of the camera to show.
    property string cameraDescription

    MediaDevices {
        id: mediaDevices
    }

    Camera {
        id: uvcCamera
        active: true
        cameraDevice: {
            const inputs = mediaDevices.videoInputs
            for (let index = 0; index < inputs.length; ++index) {
                if (inputs[index].description === root.cameraDescription) {
                    return inputs[index]
                }
            }
            return mediaDevices.defaultVideoInput
        }
    }

    // The output before the camera: Qt 6.4 starts the camera's pipeline the moment the session
    // gets the camera, and a sink given to that running pipeline may stay paused for good with its
    // first frame. Every binding here is applied before onCompleted runs.
    CaptureSession {
        videoOutput: uvcOutput
        Component.onCompleted: camera = uvcCamera
    }

    VideoOutput {
        id: uvcOutput
        objectName: "uvcVideo"
        anchors.fill: parent
    }
}
