import QtQuick
import QtMultimedia

import OBK
import Orbisk
import Orbisk.Controls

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

    // Until the first picture: a plain black frame read as a broken display, not as a stream that
    // has not started (nothing sent yet, a wrong port, a camera still booting).
    Rectangle {
        id: noVideo
        objectName: "noVideoOverlay"
        anchors.fill: parent
        visible: root._videoManager ? !root._videoManager.decoding && !root._videoManager.videoLost
                                      && !root._videoManager.isUvc : false
        color: Qt.rgba(0, 0, 0, 0.75)
        clip: true

        readonly property var _source: Orbisk.settingsManager.videoSettings
                                       ? Orbisk.settingsManager.videoSettings.videoSource : null

        Column {
            id: _noVideoText
            anchors.centerIn: parent
            width: parent.width - ScreenTools.defaultFontPixelWidth * 2
            spacing: ScreenTools.defaultFontPixelHeight / 4

            OBKLabel {
                id: _noVideoTitle
                objectName: "noVideoTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("Waiting for video")
                color: "white"
                font.bold: true
            }
            OBKLabel {
                objectName: "noVideoSource"
                width: parent.width
                // Only where it fits under the title: a small picture-in-picture frame cut it.
                visible: text !== "" && _noVideoTitle.implicitHeight + _noVideoText.spacing + implicitHeight <= noVideo.height
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: "white"
                font.pointSize: ScreenTools.smallFontPointSize
                text: root._videoManager && root._videoManager.videoSourceOverridden
                      ? root._videoManager.videoSourceOverrideDescription
                      : noVideo._source ? noVideo._source.valueString : ""
            }
        }
    }

    // Over the last picture while the stream is lost: it stays on screen, and must not pass for live.
    Rectangle {
        id: videoLost
        objectName: "videoLostOverlay"
        anchors.fill: parent
        visible: root._videoManager ? root._videoManager.videoLost : false
        color: Qt.rgba(0, 0, 0, 0.75)
        clip: true

        readonly property var _autoReconnect: Orbisk.settingsManager.videoSettings
                                               ? Orbisk.settingsManager.videoSettings.rtspAutoReconnect : null

        Column {
            anchors.centerIn: parent
            width: parent.width - ScreenTools.defaultFontPixelWidth * 4
            spacing: ScreenTools.defaultFontPixelHeight / 2

            OBKLabel {
                id: _videoLostTitle
                objectName: "videoLostTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("Video lost")
                color: "white"
                font.bold: true
                font.pointSize: ScreenTools.largeFontPointSize
            }
            OBKLabel {
                id: _videoLostDetail
                objectName: "videoLostDetail"
                width: parent.width
                // The lines below the title only where they fit: a small picture-in-picture frame cut them.
                visible: _videoLostTitle.implicitHeight + parent.spacing + implicitHeight <= videoLost.height
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: "white"
                text: !videoLost._autoReconnect || videoLost._autoReconnect.rawValue ? qsTr("Reconnecting…")
                                                                                    : qsTr("Automatic reconnection is off")
            }
            OBKLabel {
                objectName: "videoLostRecording"
                width: parent.width
                visible: (root._videoManager ? root._videoManager.recording : false) && _videoLostDetail.visible
                         && _videoLostTitle.implicitHeight + _videoLostDetail.implicitHeight + 2 * parent.spacing + implicitHeight
                            <= videoLost.height
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: "white"
                text: qsTr("Recording goes on in a new file when the video returns")
            }
        }
    }

    // Above every output, so that clicks and drags on the picture reach it.
    OnScreenGimbalControl {
        objectName: "onScreenGimbalControlLayer"
        anchors.fill: parent
        videoWidth: videoContentLoader.width
    }
}
