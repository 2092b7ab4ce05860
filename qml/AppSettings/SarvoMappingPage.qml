import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.Sarvo

// Which axis or button of the hand controller drives each remote channel, with the live values.
// Works on the service's one channel map: closing the page leaves the controller attached.
OBKPopupDialog {
    id: root

    property var service: SarvoService

    readonly property var _map: service.channelMap
    readonly property var _joystick: typeof joystickManager !== "undefined" && joystickManager ? joystickManager.activeJoystick : null
    // SarvoChannelMap::SourceType
    readonly property int _none: 0
    readonly property int _axis: 1
    readonly property int _button: 2
    readonly property int _detectTimeoutMs: 5000
    readonly property int _axisDetectThreshold: 8000

    property var _lastAxes: []
    property var _lastButtons: []
    property var _restAxes: []
    property var _restButtons: []
    property int _detectChannel: 0
    // Bumped when a configuration changes, so that the rows read theirs again.
    property int _configRevision: 0

    objectName: "sarvoControlMapping"
    title: qsTr("Sarvo Controller Mapping")
    buttons: Dialog.Close

    function _attach() {
        _cancelDetect()
        _map.setActiveJoystick(_joystick)
    }

    function _config(channel) {
        return _configRevision >= 0 ? _map.channelConfig(channel) : null
    }

    function _setSource(channel, sourceType) {
        const config = _map.channelConfig(channel)
        const count = sourceType === _axis ? _map.axisCount : _map.buttonCount
        if (sourceType !== _none && count === 0) {
            _configRevision++
            return
        }
        config.sourceType = sourceType
        config.sourceIndex = sourceType === _none ? -1 : Math.max(0, Math.min(config.sourceIndex, count - 1))
        _map.setChannelConfig(channel, config)
        _configRevision++
    }

    function _setIndex(channel, index) {
        const config = _map.channelConfig(channel)
        config.sourceIndex = index
        _map.setChannelConfig(channel, config)
        _configRevision++
    }

    function _setInverted(channel, inverted) {
        const config = _map.channelConfig(channel)
        config.inverted = inverted
        _map.setChannelConfig(channel, config)
        _configRevision++
    }

    function _startDetect(channel) {
        _restAxes = _lastAxes.slice()
        _restButtons = _lastButtons.slice()
        _detectChannel = channel
        _detectTimer.restart()
    }

    function _cancelDetect() {
        _detectChannel = 0
        _detectTimer.stop()
    }

    function _detect(axes, buttons) {
        if (axes.length !== _restAxes.length || buttons.length !== _restButtons.length) {
            _restAxes = axes.slice()
            _restButtons = buttons.slice()
            return
        }
        for (let i = 0; i < buttons.length; i++) {
            if (buttons[i] && !_restButtons[i]) {
                _assign(_button, i)
                return
            }
        }
        let best = -1
        let bestDelta = _axisDetectThreshold
        for (let i = 0; i < axes.length; i++) {
            const delta = Math.abs(axes[i] - _restAxes[i])
            if (delta > bestDelta) {
                best = i
                bestDelta = delta
            }
        }
        if (best >= 0) {
            _assign(_axis, best)
        }
    }

    function _assign(sourceType, index) {
        const channel = _detectChannel
        _cancelDetect()
        const config = _map.channelConfig(channel)
        config.sourceType = sourceType
        config.sourceIndex = index
        _map.setChannelConfig(channel, config)
        _configRevision++
    }

    onVisibleChanged: if (visible) _attach()
    on_JoystickChanged: if (visible) _attach()
    onClosed: _cancelDetect()

    Timer {
        id: _detectTimer
        interval: root._detectTimeoutMs
        onTriggered: root._cancelDetect()
    }

    Connections {
        target: root._map
        function onRawInputChanged(axes, buttons) {
            root._lastAxes = axes
            root._lastButtons = buttons
            if (root._detectChannel > 0) {
                root._detect(axes, buttons)
            }
        }
        function onChannelConfigChanged() { root._configRevision++ }
    }

    OBKPalette { id: _palette }

    ColumnLayout {
        objectName: "sarvoControlMappingContent"
        width: Math.min(root.maxContentAvailableWidth, ScreenTools.defaultFontPixelWidth * 90)
        spacing: ScreenTools.defaultFontPixelHeight / 2

        OBKLabel {
            objectName: "sarvoMappingController"
            visible: !!root._joystick
            text: root._joystick ? qsTr("%1 — %2 axes, %3 buttons").arg(root._joystick.name).arg(root._map.axisCount).arg(root._map.buttonCount) : ""
        }
        OBKLabel {
            objectName: "sarvoMappingInputError"
            Layout.fillWidth: true
            visible: root._map.inputError !== ""
            wrapMode: Text.WordWrap
            color: _palette.warningText
            text: root._map.inputError
        }
        OBKLabel {
            objectName: "sarvoMappingNoController"
            visible: !root._joystick
            text: qsTr("No controller is connected. Connect a controller to map channels.")
        }
        OBKLabel {
            visible: root._detectChannel > 0
            color: _palette.warningText
            text: qsTr("Move a control to assign it to channel %1.").arg(root._detectChannel)
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(root.maxContentAvailableHeight - ScreenTools.defaultFontPixelHeight * 6,
                                             _rows.implicitHeight)
            clip: true

            ColumnLayout {
                id: _rows
                spacing: ScreenTools.defaultFontPixelHeight / 4

                Repeater {
                    model: root._map.channelCount

                    RowLayout {
                        id: _row
                        required property int index
                        readonly property int channel: index + 1
                        readonly property var config: root._config(channel)
                        readonly property int sourceType: config ? config.sourceType : 0
                        readonly property int count: sourceType === root._axis ? root._map.axisCount : root._map.buttonCount

                        objectName: "sarvoChannelRow_" + channel
                        spacing: ScreenTools.defaultFontPixelWidth

                        OBKLabel {
                            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 5
                            text: _row.channel
                        }
                        OBKComboBox {
                            objectName: "sarvoChannelSource_" + _row.channel
                            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 12
                            model: [qsTr("None"), qsTr("Axis"), qsTr("Button")]
                            currentIndex: _row.sourceType
                            onActivated: (index) => root._setSource(_row.channel, index)
                        }
                        OBKComboBox {
                            objectName: "sarvoChannelIndex_" + _row.channel
                            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 8
                            enabled: _row.sourceType !== root._none && _row.count > 0
                            model: _row.sourceType === root._none ? [] : [...Array(_row.count).keys()].map(String)
                            currentIndex: _row.config && _row.sourceType !== root._none ? _row.config.sourceIndex : -1
                            onActivated: (index) => root._setIndex(_row.channel, index)
                        }
                        OBKCheckBox {
                            objectName: "sarvoChannelInverted_" + _row.channel
                            text: qsTr("Inverted")
                            enabled: _row.sourceType !== root._none
                            checked: !!_row.config && _row.config.inverted
                            onClicked: root._setInverted(_row.channel, checked)
                        }
                        OBKButton {
                            objectName: "sarvoChannelDetect_" + _row.channel
                            text: root._detectChannel === _row.channel ? qsTr("Cancel") : qsTr("Detect")
                            enabled: !!root._joystick
                            onClicked: root._detectChannel === _row.channel ? root._cancelDetect() : root._startDetect(_row.channel)
                        }
                        OBKProgressBar {
                            objectName: "sarvoChannelValue_" + _row.channel
                            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 20
                            from: 0
                            to: 100
                            value: root._map.channelVector.length >= _row.channel ? root._map.channelVector[_row.channel - 1] : 50
                        }
                    }
                }
            }
        }
    }
}
