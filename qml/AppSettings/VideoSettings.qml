import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The video source and its address, how the picture is shown and decoded, and where
// recordings go. The source list holds only the sources this build can play.
SettingsPage {
    id: root
    objectName: "settingsPage_Video"

    readonly property var _video: Orbisk.settingsManager.videoSettings
    readonly property string _source: String(_video.videoSource.rawValue)
    // The settings below apply to whatever plays: also to a camera's, a link's or a tower's stream
    // while no source of one's own is chosen.
    readonly property bool _enabled: _source !== _video.disabledVideoSource
                                     || (!!Orbisk.videoManager && (Orbisk.videoManager.autoStreamConfigured
                                                                   || Orbisk.videoManager.videoSourceOverridden))
    readonly property bool _udp: _source === _video.udp264VideoSource || _source === _video.udp265VideoSource
                                 || _source === _video.mpegtsVideoSource
    readonly property bool _rtsp: _source === _video.rtspVideoSource
    readonly property bool _tcp: _source === _video.tcpVideoSource
    readonly property bool _webrtc: _source === _video.webrtcVideoSource
    readonly property bool _camera: _video.availableVideoSources.some(entry => entry.type === "uvc" && entry.label === root._source)

    readonly property var _settingsFacts: [_video.aspectRatio, _video.videoFit, _video.gridLines, _video.streamEnabled,
                                           _video.lowLatencyMode, _video.rtpJitterLatencyMs, _video.rtspTimeout,
                                           _video.rtspAutoReconnect, _video.forceVideoDecoder, _video.forceCpuVideoPath,
                                           _video.videoConversionElement, _video.disablePixelAspectRatio,
                                           _video.disableWhenDisarmed]
    readonly property var _storageFacts: [_video.showRecControl, _video.recordingFormat, _video.enableStorageLimit,
                                          _video.maxVideoSize]

    // The decoders and sources offered depend on what the video back end finds.
    Component.onCompleted: {
        if (Orbisk.videoManager) {
            Orbisk.videoManager.requestVideoBackend()
        }
    }

    function sectionVisible(index) {
        if (index === 1) {
            return _enabled && _settingsFacts.some(fact => fact.userVisible)
        }
        if (index === 2) {
            return _enabled && _storageFacts.some(fact => fact.userVisible)
        }
        return _video.videoSource.userVisible
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_VideoSource"
        Layout.fillWidth: true
        heading: qsTranslate("Video.SettingsUI.json", "Video Source")
        visible: root.sectionShown(0) && root.sectionVisible(0)

        SettingsFactRow { fact: root._video.videoSource; kind: "combo" }
        SettingsFactRow {
            fact: root._video.rtspUrl
            kind: "field"
            textFieldPreferredWidth: ScreenTools.defaultFontPixelWidth * 40
            condition: root._rtsp
        }
        SettingsFactRow {
            fact: root._video.udpUrl
            kind: "field"
            textFieldPreferredWidth: ScreenTools.defaultFontPixelWidth * 25
            condition: root._udp
        }
        SettingsFactRow {
            fact: root._video.tcpUrl
            kind: "field"
            textFieldPreferredWidth: ScreenTools.defaultFontPixelWidth * 25
            condition: root._tcp
        }
        SettingsFactRow {
            fact: root._video.whepUrl
            kind: "field"
            textFieldPreferredWidth: ScreenTools.defaultFontPixelWidth * 40
            condition: root._webrtc
        }
        SettingsFactRow {
            fact: root._video.whepStunServer
            kind: "field"
            textFieldPreferredWidth: ScreenTools.defaultFontPixelWidth * 30
            condition: root._webrtc
        }
        OBKLabel {
            objectName: "videoCameraLabel"
            Layout.fillWidth: true
            visible: root._camera
            wrapMode: Text.WordWrap
            text: qsTr("Camera: %1").arg(root._source)
        }
        VideoSourceHistory { Layout.fillWidth: true }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_Settings"
        Layout.fillWidth: true
        heading: qsTranslate("Video.SettingsUI.json", "Settings")
        visible: root.sectionShown(1) && root.sectionVisible(1)

        SettingsFactRow { fact: root._video.aspectRatio; kind: "field" }
        SettingsFactRow { fact: root._video.videoFit; kind: "combo" }
        SettingsFactRow { fact: root._video.gridLines }
        SettingsFactRow { fact: root._video.streamEnabled }
        SettingsFactRow { fact: root._video.lowLatencyMode }
        // The jitter buffer is bypassed in low latency mode.
        SettingsFactRow { fact: root._video.rtpJitterLatencyMs; kind: "field"; condition: !root._video.lowLatencyMode.rawValue }
        SettingsFactRow { fact: root._video.rtspTimeout; kind: "field"; condition: root._rtsp || root._webrtc }
        SettingsFactRow { fact: root._video.rtspAutoReconnect; condition: root._rtsp || root._webrtc }
        SettingsFactRow { fact: root._video.forceVideoDecoder; kind: "combo" }
        SettingsFactRow { fact: root._video.forceCpuVideoPath }
        SettingsFactRow {
            fact: root._video.videoConversionElement
            kind: "field"
            textFieldPreferredWidth: ScreenTools.defaultFontPixelWidth * 20
        }
        SettingsFactRow { fact: root._video.disablePixelAspectRatio }
        SettingsFactRow { fact: root._video.disableWhenDisarmed }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_LocalVideoStorage"
        Layout.fillWidth: true
        heading: qsTranslate("Video.SettingsUI.json", "Local Video Storage")
        visible: root.sectionShown(2) && root.sectionVisible(2)

        SettingsFactRow { fact: root._video.showRecControl }
        SettingsFactRow { fact: root._video.recordingFormat; kind: "combo" }
        SettingsFactRow { fact: root._video.enableStorageLimit }
        SettingsFactRow { fact: root._video.maxVideoSize; kind: "field"; controlEnabled: root._video.enableStorageLimit.rawValue }
    }
}
