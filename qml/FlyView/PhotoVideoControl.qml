import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The current camera of the active vehicle: zoom, photo or video mode, the record and shutter
// buttons with the record time and the photo count, free storage, battery, the tracking switch,
// and the camera's settings. Everything the camera reports is shown as plain text.
Rectangle {
    id: root

    readonly property var _activeVehicle: Orbisk.multiVehicleManager.activeVehicle ?? null
    readonly property var _cameraManager: _activeVehicle ? _activeVehicle.cameraManager : null
    readonly property var _camera: _cameraManager ? _cameraManager.currentCameraInstance : null
    readonly property bool _photoMode: _camera && (_camera.cameraMode === MavlinkCameraControlInterface.CAM_MODE_PHOTO
                                                   || _camera.cameraMode === MavlinkCameraControlInterface.CAM_MODE_SURVEY)
    readonly property bool _videoMode: !_photoMode
    readonly property bool _videoIdle: _camera && _camera.captureVideoState === MavlinkCameraControlInterface.CaptureVideoStateIdle
    readonly property bool _photoIdle: _camera && _camera.capturePhotosState === MavlinkCameraControlInterface.CapturePhotosStateIdle
    readonly property bool _photoCapturing: !!_camera
                                            && (_camera.capturePhotosState === MavlinkCameraControlInterface.CapturePhotosStateCapturingSinglePhoto
                                                || _camera.capturePhotosState === MavlinkCameraControlInterface.CapturePhotosStateCapturingMultiplePhotos)
    readonly property bool _showRecord: _camera && (_camera.hasModes ? _videoMode : _camera.capturesVideo)
    readonly property bool _showShutter: _camera && (_camera.hasModes ? _photoMode
                                                                      : (_camera.hasVideoStream || _camera.capturesPhotos))
    readonly property int _triggerCount: _activeVehicle ? _activeVehicle.cameraTriggerPoints.count : 0
    readonly property real _margin: ScreenTools.defaultFontPixelWidth / 2
    readonly property real _buttonSize: ScreenTools.defaultFontPixelHeight * 2.5

    objectName: "photoVideoControl"
    visible: _camera !== null && (_camera.capturesVideo || _camera.capturesPhotos || _camera.hasTracking
                                  || _camera.hasVideoStream)
    width: _row.width + _margin * 4
    height: _row.height + _margin * 4
    radius: _margin * 2
    color: Qt.rgba(_palette.window.r, _palette.window.g, _palette.window.b, 0.5)

    OBKPalette { id: _palette; colorGroupEnabled: enabled }

    // Clicks on the panel stay here.
    MouseArea {
        anchors.fill: parent
        onWheel: (wheel) => { wheel.accepted = true }
    }

    RowLayout {
        id: _row
        anchors.centerIn: parent
        spacing: root._margin * 2

        ColumnLayout {
            visible: root._camera ? root._camera.hasZoom : false
            OBKLabel { text: qsTr("Zoom"); Layout.alignment: Qt.AlignHCenter }
            Slider {
                objectName: "cameraZoomSlider"
                orientation: Qt.Vertical
                from: 0
                to: 100
                live: true
                Layout.preferredHeight: root._buttonSize * 3
                value: root._camera ? root._camera.zoomLevel : 0
                onMoved: if (root._camera) root._camera.zoomLevel = value
            }
        }

        ColumnLayout {
            spacing: root._margin

            OBKLabel {
                Layout.alignment: Qt.AlignHCenter
                visible: root._cameraManager ? root._cameraManager.cameras.count > 1 : false
                text: root._camera ? root._camera.modelName : ""
                textFormat: Text.PlainText
            }

            RowLayout {
                visible: root._camera ? root._camera.hasModes : false
                Layout.alignment: Qt.AlignHCenter
                Repeater {
                    model: [{ video: true, image: "/qmlimages/camera_video.svg" },
                            { video: false, image: "/qmlimages/camera_photo.svg" }]
                    delegate: Rectangle {
                        readonly property bool _selected: modelData.video ? root._videoMode : root._photoMode
                        objectName: modelData.video ? "cameraVideoModeButton" : "cameraPhotoModeButton"
                        width: root._buttonSize * 0.8
                        height: width
                        radius: width / 2
                        color: "transparent"
                        border.color: _selected ? _palette.text : "transparent"
                        OBKColoredImage {
                            anchors.fill: parent
                            anchors.margins: parent.width * 0.2
                            source: modelData.image
                            color: parent._selected ? "green" : _palette.text
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                if (modelData.video) {
                                    if (!(root._photoMode && !root._photoIdle)) root._camera.setCameraModeVideo()
                                } else if (!(root._videoMode && !root._videoIdle)) {
                                    root._camera.setCameraModePhoto()
                                }
                            }
                        }
                    }
                }
            }

            Rectangle {
                objectName: "cameraRecordButton"
                visible: root._showRecord
                enabled: root._camera && root._camera.captureVideoState !== MavlinkCameraControlInterface.CaptureVideoStateDisabled
                Layout.alignment: Qt.AlignHCenter
                width: root._buttonSize
                height: width
                radius: width / 2
                color: "transparent"
                border.color: _palette.text
                border.width: 2
                Rectangle {
                    readonly property bool _capturing: root._camera && root._camera.captureVideoState === MavlinkCameraControlInterface.CaptureVideoStateCapturing
                    anchors.centerIn: parent
                    width: _capturing ? parent.width * 0.4 : parent.width * 0.75
                    height: width
                    radius: _capturing ? width * 0.15 : width / 2
                    color: parent.enabled ? "red" : _palette.colorGrey
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root._camera.toggleVideoRecording()
                }
            }
            OBKLabel {
                visible: root._showRecord && root._showShutter
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Video")
            }
            OBKLabel {
                objectName: "cameraRecordTime"
                visible: root._showRecord
                Layout.alignment: Qt.AlignHCenter
                text: root._videoIdle || !root._camera ? "00:00:00" : root._camera.recordTimeStr
                color: root._videoIdle ? _palette.text : "red"
            }

            Rectangle {
                objectName: "cameraShutterButton"
                visible: root._showShutter
                enabled: root._camera && root._camera.capturePhotosState !== MavlinkCameraControlInterface.CapturePhotosStateDisabled
                Layout.alignment: Qt.AlignHCenter
                width: root._buttonSize
                height: width
                radius: width / 2
                color: "transparent"
                border.color: _palette.text
                border.width: 2
                // A disabled shutter keeps its round shape, greyed: the square is for "stop".
                Rectangle {
                    objectName: "cameraShutterMark"
                    readonly property bool _capturing: root._photoCapturing
                    anchors.centerIn: parent
                    width: _capturing ? parent.width * 0.4 : parent.width * 0.75
                    height: width
                    radius: _capturing ? width * 0.15 : width / 2
                    color: parent.enabled ? "white" : _palette.colorGrey
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        const state = root._camera.capturePhotosState
                        if (state === MavlinkCameraControlInterface.CapturePhotosStateCapturingMultiplePhotos) {
                            root._camera.stopTakePhoto()
                        } else if (state === MavlinkCameraControlInterface.CapturePhotosStateIdle) {
                            root._camera.takePhoto()
                        }
                    }
                }
            }
            OBKLabel {
                visible: root._showRecord && root._showShutter
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Photo")
            }
            OBKLabel {
                objectName: "cameraPhotoCount"
                visible: root._showShutter
                Layout.alignment: Qt.AlignHCenter
                text: String(root._triggerCount).padStart(5, "0")
                color: root._photoCapturing ? "white" : _palette.text
            }

            OBKLabel {
                visible: root._camera ? root._camera.storageStatus === MavlinkCameraControlInterface.STORAGE_READY : false
                text: qsTr("Free: ") + (root._camera ? root._camera.storageFreeStr : "")
                textFormat: Text.PlainText
            }
            OBKLabel {
                visible: root._camera ? root._camera.batteryRemaining >= 0 : false
                text: qsTr("Battery: ") + (root._camera ? root._camera.batteryRemainingStr : "")
                textFormat: Text.PlainText
            }

            ColumnLayout {
                visible: root._camera ? root._camera.hasTracking : false
                Layout.alignment: Qt.AlignHCenter
                Rectangle {
                    objectName: "cameraTrackingButton"
                    Layout.alignment: Qt.AlignHCenter
                    width: root._buttonSize * 0.8
                    height: width
                    color: root._camera && root._camera.trackingEnabled ? "red" : "transparent"
                    border.color: _palette.text
                    OBKColoredImage {
                        anchors.fill: parent
                        anchors.margins: parent.width * 0.15
                        source: "/qmlimages/TrackingIcon.svg"
                        color: _palette.text
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root._camera.trackingEnabled = !root._camera.trackingEnabled
                    }
                }
                OBKLabel { text: qsTr("Camera Tracking") }
            }

            OBKColoredImage {
                objectName: "cameraSettingsButton"
                Layout.alignment: Qt.AlignHCenter
                source: "/res/gear-black.svg"
                color: _palette.text
                width: ScreenTools.defaultFontPixelHeight * 1.5
                height: width
                MouseArea {
                    anchors.fill: parent
                    onClicked: _settingsDialog.createObject(mainWindow).open()
                }
            }
        }
    }

    Component {
        id: _settingsDialog

        OBKPopupDialog {
            objectName: "cameraSettingsDialog"
            title: qsTr("Settings")
            buttons: Dialog.Close

            readonly property var _camera: root._camera

            GridLayout {
                columns: 2
                columnSpacing: ScreenTools.defaultFontPixelWidth
                rowSpacing: ScreenTools.defaultFontPixelHeight / 4

                OBKLabel {
                    text: qsTr("Camera")
                    visible: _cameraCombo.visible
                }
                OBKComboBox {
                    id: _cameraCombo
                    visible: root._cameraManager ? root._cameraManager.cameras.count > 1 : false
                    model: root._cameraManager ? root._cameraManager.cameraLabels : []
                    currentIndex: root._cameraManager ? root._cameraManager.currentCamera : 0
                    onActivated: (index) => { root._cameraManager.currentCamera = index }
                }

                OBKLabel {
                    text: qsTr("Video Stream")
                    visible: _streamCombo.visible
                }
                OBKComboBox {
                    id: _streamCombo
                    visible: _camera ? _camera.streamLabels.length > 1 : false
                    model: _camera ? _camera.streamLabels : []
                    currentIndex: _camera ? _camera.currentStream : 0
                    onActivated: (index) => { _camera.currentStream = index }
                }

                OBKLabel {
                    text: qsTr("Thermal View Mode")
                    visible: _thermalCombo.visible
                }
                OBKComboBox {
                    id: _thermalCombo
                    objectName: "cameraThermalModeCombo"
                    visible: _camera ? _camera.thermalStreamInstance !== null : false
                    model: [qsTr("Off"), qsTr("Blend"), qsTr("Full"), qsTr("Picture In Picture")]
                    currentIndex: _camera ? _camera.thermalMode : 0
                    onActivated: (index) => { _camera.thermalMode = index }
                }

                OBKLabel {
                    text: qsTr("Blend Opacity")
                    visible: _opacitySlider.visible
                }
                Slider {
                    id: _opacitySlider
                    objectName: "cameraBlendOpacity"
                    visible: _thermalCombo.visible && _camera.thermalMode === MavlinkCameraControlInterface.THERMAL_BLEND
                    from: 0
                    to: 100
                    live: true
                    value: _camera ? _camera.thermalOpacity : 0
                    onMoved: _camera.thermalOpacity = value
                }

                Repeater {
                    model: _camera ? _camera.activeSettings : []
                    delegate: RowLayout {
                        readonly property var _fact: _camera.getFact(modelData)
                        Layout.columnSpan: 2
                        OBKLabel {
                            text: parent._fact ? parent._fact.shortDescription : ""
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                        }
                        Loader {
                            readonly property var fact: parent._fact
                            enabled: fact ? !fact.readOnly : false
                            sourceComponent: !fact ? null
                                           : fact.typeIsBool ? _boolSetting
                                           : fact.enumStrings.length > 0 ? _enumSetting
                                           : !isNaN(fact.increment) ? _sliderSetting : _textSetting
                        }
                    }
                }

                OBKLabel {
                    text: qsTr("Photo Mode")
                    visible: _photoModeCombo.visible
                }
                OBKComboBox {
                    id: _photoModeCombo
                    visible: _camera ? _camera.capturesPhotos : false
                    model: [qsTr("Single"), qsTr("Time Lapse")]
                    currentIndex: _camera ? _camera.photoCaptureMode : 0
                    onActivated: (index) => { _camera.photoCaptureMode = index }
                }

                OBKLabel {
                    text: qsTr("Photo Interval (seconds)")
                    visible: _lapseSlider.visible
                }
                Slider {
                    id: _lapseSlider
                    visible: _photoModeCombo.visible && _camera.photoCaptureMode === MavlinkCameraControlInterface.PHOTO_CAPTURE_TIMELAPSE
                    from: 1
                    to: 60
                    stepSize: 1
                    live: true
                    value: _camera ? _camera.photoLapse : 1
                    onMoved: _camera.photoLapse = value
                    ToolTip.visible: pressed
                    ToolTip.text: value
                }

                OBKLabel {
                    text: qsTr("Video Grid Lines")
                    visible: _camera ? _camera.hasVideoStream : false
                }
                Switch {
                    visible: _camera ? _camera.hasVideoStream : false
                    checked: Orbisk.settingsManager.videoSettings.gridLines.rawValue
                    onClicked: Orbisk.settingsManager.videoSettings.gridLines.rawValue = checked ? 1 : 0
                }

                OBKLabel {
                    text: qsTr("Video Screen Fit")
                    visible: _camera ? _camera.hasVideoStream : false
                }
                FactComboBox {
                    visible: _camera ? _camera.hasVideoStream : false
                    fact: Orbisk.settingsManager.videoSettings.videoFit
                    indexModel: false
                }

                OBKLabel { text: qsTr("Reset Camera Defaults") }
                OBKButton {
                    objectName: "cameraResetButton"
                    text: qsTr("Reset")
                    onClicked: mainWindow._showMessageDialogWorker(root, qsTr("Reset Camera to Factory Settings"),
                                                                   qsTr("Confirm resetting all settings?"),
                                                                   Dialog.Yes | Dialog.No, function () { _camera.resetSettings() })
                }

                OBKLabel {
                    text: qsTr("Storage")
                    visible: _formatButton.visible
                }
                OBKButton {
                    id: _formatButton
                    objectName: "cameraFormatButton"
                    visible: _camera ? _camera.storageStatus !== MavlinkCameraControlInterface.STORAGE_NOT_SUPPORTED : false
                    text: qsTr("Format")
                    onClicked: mainWindow._showMessageDialogWorker(root, qsTr("Format Camera Storage"),
                                                                   qsTr("Confirm erasing all files?"),
                                                                   Dialog.Yes | Dialog.No, function () { _camera.formatCard() })
                }
            }

            Component {
                id: _boolSetting
                Switch {
                    readonly property var fact: parent.fact
                    checked: fact.rawValue
                    onClicked: fact.rawValue = checked ? 1 : 0
                }
            }
            Component {
                id: _enumSetting
                FactComboBox {
                    fact: parent.fact
                    indexModel: false
                }
            }
            Component {
                id: _sliderSetting
                Slider {
                    readonly property var fact: parent.fact
                    from: fact.min
                    to: fact.max
                    stepSize: fact.increment
                    live: false
                    value: fact.value
                    onMoved: if (!pressed) fact.value = value
                    onPressedChanged: if (!pressed) fact.value = value
                }
            }
            Component {
                id: _textSetting
                FactTextField {
                    fact: parent.fact
                }
            }
        }
    }
}
