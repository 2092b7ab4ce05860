import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.Sarvo

// The organisation's towers and the connected one: connect and disconnect, its main and further
// video streams, taking and giving back control, the MAVLink tunnel, and their warnings. Shown
// while signed in.
ToolBarIndicator {
    id: control

    property var service: SarvoService

    readonly property var _controller: service ? service.connectionController : null
    readonly property var _towers: service ? service.terminalModel : null
    readonly property bool _connected: !!_controller && _controller.connected
    readonly property bool _online: _connected && !_controller.actionsBlocked
    readonly property bool _actionsEnabled: !!_controller && !_controller.actionsBlocked
    readonly property var _video: _connected ? _controller.videoProvider : null
    readonly property var _streams: _connected ? _controller.additionalVideoStreams : null
    readonly property var _mavlink: _connected ? _controller.mavlinkLink : null
    readonly property var _session: _connected ? _controller.controlSession : null
    readonly property bool _autoConnectMavlink: Orbisk.settingsManager.sarvoSettings.autoConnectMavlink.rawValue
    readonly property string _blockedReason: _session ? _session.blockedReason : ""
    readonly property bool _videoReady: !!_video && _video.state === SarvoVideoProvider.Ready
    readonly property bool _videoBusy: !!_video && (_video.state === SarvoVideoProvider.Starting
                                                    || _video.state === SarvoVideoProvider.Stopping)
    readonly property bool _piloting: !!_session && _session.piloting
    readonly property bool _mavlinkIdle: !!_mavlink && _mavlink.state === SarvoMavlinkLink.Idle
    readonly property bool _streamsEnabled: !!_streams && service.featureFlags !== undefined
                                            && service.hasFeatureFlag("useAdditionalVideoStreams")
    // Bumped at every change of the tower list, so that the tower's name follows it.
    property int _towersRevision: 0
    property var _deviceList: []

    objectName: "sarvoIndicator"
    visible: !!service && service.loggedIn
    iconSource: "/qmlimages/Sarvo.svg"
    iconColor: _online ? _palette.colorGreen : _palette.colorGrey
    valueText: _connected && _towers ? _towers.displayNameOf(_controller.activeTowerId) + (_towersRevision > -1 ? "" : "") : ""
    pageComponent: _pageComponent

    OBKPalette { id: _palette }

    Connections {
        target: control._towers
        function onDataChanged() { control._towersRevision++ }
        function onModelReset() { control._towersRevision++ }
    }

    Connections {
        target: control._session
        function onTakeoverConfirmationRequired() {
            const session = control._session
            Orbisk.showMessageDialog(mainWindow, qsTr("Override Pilot"),
                                     qsTr("This terminal is already under another pilot's control. Override them and take control?"),
                                     Dialog.Yes | Dialog.Cancel,
                                     function() { if (session) session.confirmTakeover() },
                                     function() { if (session) session.cancelTakeoverRequest() })
        }
    }

    Connections {
        target: control._mavlink
        function onDeviceSelectionRequired(deviceList) {
            control._deviceList = deviceList
            _deviceDialogComponent.createObject(mainWindow.contentItem).open()
        }
    }

    function _askTakeControl() {
        Orbisk.showMessageDialog(mainWindow, qsTr("Take Control"),
                                 qsTr("Confirm the vehicle is in a safe state and your controller is ready before taking control."),
                                 Dialog.Yes | Dialog.Cancel,
                                 function() { if (control._session) control._session.takeControl() })
    }

    Component {
        id: _deviceDialogComponent

        OBKPopupDialog {
            id: _deviceDialog
            objectName: "sarvoDeviceDialog"
            title: qsTr("Select MAVLink Device")
            buttons: Dialog.Cancel

            ColumnLayout {
                spacing: ScreenTools.defaultFontPixelHeight / 2

                Repeater {
                    model: control._deviceList

                    OBKButton {
                        required property var modelData
                        readonly property string _path: modelData.device_path !== undefined ? String(modelData.device_path) : ""
                        objectName: "sarvoDevice_" + _path
                        Layout.fillWidth: true
                        enabled: _path !== ""
                        text: (modelData.name ? modelData.name : _path) + " (" + _path + ")"
                        onClicked: {
                            if (control._mavlink) {
                                control._mavlink.selectDevice(_path)
                            }
                            _deviceDialog.close()
                        }
                    }
                }
            }
        }
    }

    Component {
        id: _pageComponent

        ToolIndicatorPage {
            contentComponent: Component {
                ColumnLayout {
                    objectName: "sarvoPage"
                    spacing: ScreenTools.defaultFontPixelHeight / 2

                    SettingsGroupLayout {
                        Layout.fillWidth: true
                        heading: qsTr("Sarvo Terminals")

                        OBKLabel {
                            objectName: "sarvoNoTerminals"
                            visible: _terminalList.count === 0
                            text: qsTr("No terminals available")
                        }

                        Repeater {
                            id: _terminalList
                            model: control._towers ? control._towers.filteredModel : null

                            RowLayout {
                                required property string towerId
                                required property string displayName
                                required property bool online
                                readonly property bool _isConnected: control._connected && control._controller.activeTowerId === towerId

                                spacing: ScreenTools.defaultFontPixelWidth

                                Rectangle {
                                    Layout.preferredWidth: ScreenTools.defaultFontPixelHeight * 0.7
                                    Layout.preferredHeight: Layout.preferredWidth
                                    radius: width / 2
                                    color: online ? _palette.colorGreen : _palette.colorGrey
                                }
                                OBKButton {
                                    objectName: "sarvoTerminal_" + towerId
                                    Layout.fillWidth: true
                                    enabled: _isConnected || (online && control.service.canView)
                                    text: displayName + (_isConnected ? " (" + qsTr("Connected") + ")" : "")
                                    onClicked: {
                                        if (_isConnected) {
                                            control._controller.disconnectFromTerminal()
                                        } else {
                                            control._controller.connectToTerminal(towerId)
                                        }
                                        mainWindow.closeIndicatorDrawer()
                                    }
                                }
                            }
                        }
                    }

                    SettingsGroupLayout {
                        objectName: "sarvoTerminalActions"
                        Layout.fillWidth: true
                        visible: control._connected
                        heading: qsTr("Terminal Actions")

                        RowLayout {
                            visible: !!control._video
                            spacing: ScreenTools.defaultFontPixelWidth

                            OBKButton {
                                objectName: "sarvoVideoToggle"
                                iconSource: control._videoReady ? "/res/Stop.svg" : "/res/Play.svg"
                                enabled: control._actionsEnabled && !!control._video && !control._videoBusy
                                         && control.service.canControlVideo
                                onClicked: control._videoReady ? control._video.disableVideo() : control._video.enableVideo()
                            }
                            BusyIndicator {
                                Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 1.5
                                Layout.preferredWidth: Layout.preferredHeight
                                visible: control._videoBusy
                                running: visible
                            }
                            OBKRadioButton {
                                objectName: "sarvoMainCameraRadio"
                                text: qsTr("Main Camera")
                                enabled: control.service.canView
                                checked: control._connected && control._controller.selectedStreamId === ""
                                onClicked: control._controller.selectedStreamId = ""
                            }
                        }

                        Repeater {
                            model: control._streamsEnabled ? control._streams : null

                            ColumnLayout {
                                id: _streamRow
                                required property var model
                                readonly property string _streamId: model.streamId
                                readonly property bool _offered: model.enabled
                                readonly property bool _running: model.running

                                RowLayout {
                                    spacing: ScreenTools.defaultFontPixelWidth
                                    OBKButton {
                                        objectName: "sarvoStreamToggle_" + _streamRow._streamId
                                        iconSource: _streamRow._running ? "/res/Stop.svg" : "/res/Play.svg"
                                        enabled: control._actionsEnabled && control.service.canControlVideo && _streamRow._offered
                                        onClicked: _streamRow._running ? control._streams.stopStream(_streamRow._streamId)
                                                                       : control._streams.startStream(_streamRow._streamId)
                                    }
                                    OBKRadioButton {
                                        objectName: "sarvoStreamRadio_" + _streamRow._streamId
                                        text: _streamRow.model.name
                                        enabled: control.service.canView
                                        checked: control._connected && control._controller.selectedStreamId === _streamRow._streamId
                                        onClicked: control._controller.selectedStreamId = _streamRow._streamId
                                    }
                                }
                                OBKLabel {
                                    visible: !_streamRow._offered
                                    color: _palette.colorOrange
                                    text: qsTr("Disabled on the terminal — enable it in the Sarvo cabinet.")
                                }
                                OBKLabel {
                                    visible: text !== ""
                                    color: _palette.colorRed
                                    text: _streamRow.model.errorMessage
                                }
                            }
                        }

                        OBKLabel {
                            visible: !!control._video && !control.service.canControlVideo
                            color: _palette.colorOrange
                            text: qsTr("Account has no video control permission")
                        }
                        OBKButton {
                            objectName: "sarvoControlButton"
                            visible: !!control._session
                            enabled: control._actionsEnabled && (control._piloting || control._blockedReason === "")
                            text: control._piloting ? qsTr("Release Control") : qsTr("Take Control")
                            onClicked: control._piloting ? control._session.releaseControl() : control._askTakeControl()
                        }
                        OBKLabel {
                            objectName: "sarvoBlockedReason"
                            visible: !!control._session && !control._piloting && control._blockedReason !== ""
                            color: _palette.colorOrange
                            text: control._blockedReason
                        }
                        OBKButton {
                            objectName: "sarvoConnectMavlinkButton"
                            visible: !control._autoConnectMavlink && !!control._mavlink
                            enabled: control._actionsEnabled && control._mavlinkIdle && control.service.canOperate
                            text: qsTr("Connect MAVLink")
                            onClicked: control._mavlink.startProvisioning()
                        }
                        OBKLabel {
                            objectName: "sarvoWarning"
                            visible: text !== ""
                            color: _palette.colorOrange
                            text: control._connected ? control._controller.warningMessage : ""
                        }
                        OBKLabel {
                            visible: text !== ""
                            color: _palette.colorRed
                            text: control._video ? control._video.streamError : ""
                        }
                        OBKLabel {
                            visible: !!control._video && control._video.streamStalled
                            color: _palette.colorOrange
                            text: qsTr("Video publisher is running but no frames are arriving.")
                        }
                        OBKLabel {
                            visible: text !== ""
                            color: _palette.colorRed
                            text: control._session ? control._session.errorMessage : ""
                        }
                        OBKLabel {
                            visible: !!control._mavlink && control._mavlink.communicationLost
                            color: _palette.colorOrange
                            text: qsTr("No MAVLink heartbeats from the vehicle.")
                        }
                        OBKLabel {
                            visible: text !== ""
                            color: _palette.colorRed
                            text: control._mavlink ? control._mavlink.errorMessage : ""
                        }
                    }
                }
            }
        }
    }
}
