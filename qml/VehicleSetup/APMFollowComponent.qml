import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// Follow me: the vehicle keeps an offset from the ground station, given as a compass angle,
// a distance and a height.
SetupPage {
    id: root
    objectName: "apmFollowComponent"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent

        ColumnLayout {
            id: _page
            width: root.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight

            APMFollowComponentController { id: _controller }

            function _fact(name) {
                return _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name, false) : null
            }
            readonly property bool _rover: _controller.roverFirmware
            readonly property var _enable: _fact("FOLL_ENABLE")
            readonly property var _sysid: _fact("FOLL_SYSID")
            readonly property var _ofsX: _fact("FOLL_OFS_X")
            readonly property var _ofsY: _fact("FOLL_OFS_Y")
            readonly property var _ofsZ: _fact("FOLL_OFS_Z")
            readonly property var _ofsType: _fact("FOLL_OFS_TYPE")
            readonly property var _altType: _rover ? null : _fact("FOLL_ALT_TYPE")
            readonly property var _yaw: _rover ? null : _fact("FOLL_YAW_BEHAVE")
            readonly property var _stationId: Orbisk.settingsManager.mavlinkSettings.gcsMavlinkSystemID
            readonly property bool _enabled: !!_enable && _enable.rawValue === 1
            readonly property bool _paramsPresent: !!_sysid && !!_ofsX && !!_ofsY && !!_ofsZ && !!_ofsType
                                                   && (_rover || (!!_altType && !!_yaw))
            readonly property bool _supported: _paramsPresent && _sysid.rawValue === _stationId.rawValue
                                               && _ofsType.rawValue === 1
                                               && (_rover || (_altType.rawValue === 1 && [0, 1, 3].indexOf(_yaw.rawValue) >= 0))
            readonly property bool _maintain: _paramsPresent && _ofsX.rawValue === 0 && _ofsY.rawValue === 0 && _ofsZ.rawValue === 0
            property bool _waiting: false

            function _followParams() {
                const names = ["FOLL_SYSID", "FOLL_DIST_MAX", "FOLL_OFS_X", "FOLL_OFS_Y", "FOLL_OFS_Z", "FOLL_OFS_TYPE"]
                return _rover ? names : names.concat(["FOLL_ALT_TYPE", "FOLL_YAW_BEHAVE"])
            }

            function _writeOffsets() {
                const offsets = _controller.offsetsFor(_controller.angle.rawValue, _controller.distance.rawValue)
                _ofsX.rawValue = offsets.x
                _ofsY.rawValue = offsets.y
                _ofsZ.rawValue = -_controller.height.rawValue
            }

            function _readOffsets() {
                if (!_paramsPresent || _maintain) {
                    return
                }
                const back = _controller.angleAndDistance(_ofsX.rawValue, _ofsY.rawValue)
                _controller.angle.rawValue = back.x
                _controller.distance.rawValue = back.y
                _controller.height.rawValue = -_ofsZ.rawValue
            }

            function _reset() {
                _sysid.rawValue = _stationId.rawValue
                _ofsType.rawValue = 1
                if (!_rover) {
                    _altType.rawValue = 1
                    _yaw.rawValue = 1
                }
                for (const fact of [_controller.angle, _controller.distance, _controller.height]) {
                    fact.rawValue = fact.rawDefaultValue
                }
                _writeOffsets()
            }

            Component.onCompleted: _readOffsets()

            Connections {
                target: _controller
                function onMissingParametersAvailable() { _page._waiting = false }
            }

            OBKCheckBoxSlider {
                objectName: "follow_enable"
                Layout.fillWidth: true
                visible: !!_page._enable
                text: qsTr("Enable Follow Me")
                checked: _page._enabled
                onClicked: {
                    _page._enable.rawValue = checked ? 1 : 0
                    if (checked) {
                        _page._waiting = true
                        _controller.getMissingParameters(_page._followParams())
                    }
                }
            }

            OBKLabel {
                visible: _page._waiting
                text: qsTr("Waiting for Vehicle to update")
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: _page._enabled && _page._paramsPresent && !_page._waiting && !_page._supported
                OBKLabel {
                    objectName: "follow_unsupported"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: qsTr("The vehicle parameters required for follow me are currently set in a way which is not supported. Using follow with this setup may lead to unpredictable/hazardous results.")
                }
                OBKButton {
                    text: qsTr("Reset To Supported Settings")
                    onClicked: _page._reset()
                }
            }

            ConfigSection {
                Layout.fillWidth: true
                visible: _page._enabled && _page._supported && !_page._waiting
                heading: qsTr("Vehicle Position")

                ColumnLayout {
                    Layout.fillWidth: true
                    OBKRadioButton {
                        text: qsTr("Maintain Current Offsets")
                        checked: _page._maintain
                        onClicked: {
                            _page._ofsX.rawValue = 0
                            _page._ofsY.rawValue = 0
                            _page._ofsZ.rawValue = 0
                        }
                    }
                    OBKRadioButton {
                        text: qsTr("Specify Offsets")
                        checked: !_page._maintain
                        onClicked: _page._writeOffsets()
                    }
                    Repeater {
                        model: [_controller.angle, _controller.distance, _controller.height]
                        LabelledFactTextField {
                            required property var modelData
                            Layout.fillWidth: true
                            enabled: !_page._maintain
                            label: modelData.shortDescription
                            fact: modelData
                            onEditingFinished: _page._writeOffsets()
                        }
                    }

                    // The vehicle around the station at the chosen angle; a click sets the angle.
                    Rectangle {
                        objectName: "follow_picture"
                        Layout.preferredWidth: ScreenTools.defaultFontPixelHeight * 12
                        Layout.preferredHeight: Layout.preferredWidth
                        radius: width / 2
                        color: "transparent"
                        border.color: _palette.text
                        enabled: !_page._maintain
                        OBKPalette { id: _palette }
                        Rectangle {
                            width: parent.width / 10; height: width; radius: width / 2
                            anchors.centerIn: parent
                            color: _palette.text
                        }
                        Rectangle {
                            readonly property real _radians: (_controller.angle.rawValue - 90) * Math.PI / 180
                            width: parent.width / 8; height: width; radius: width / 4
                            x: parent.width / 2 + Math.cos(_radians) * parent.width * 0.4 - width / 2
                            y: parent.height / 2 + Math.sin(_radians) * parent.height * 0.4 - height / 2
                            color: _palette.colorGreen
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: (mouse) => {
                                const degrees = Math.atan2(mouse.x - width / 2, height / 2 - mouse.y) * 180 / Math.PI
                                _controller.angle.rawValue = Math.round((degrees + 360) % 360)
                                _page._writeOffsets()
                            }
                        }
                    }
                }
            }

            ConfigSection {
                Layout.fillWidth: true
                visible: _page._enabled && _page._supported && !_page._waiting && !_page._rover
                heading: qsTr("Point Vehicle")
                ColumnLayout {
                    Repeater {
                        model: [{ value: 0, text: qsTr("Maintain current vehicle orientation") },
                                { value: 1, text: qsTr("Point at ground station location") },
                                { value: 3, text: qsTr("Same direction as ground station movement") }]
                        OBKRadioButton {
                            required property var modelData
                            text: modelData.text
                            checked: !!_page._yaw && _page._yaw.rawValue === modelData.value
                            onClicked: _page._yaw.rawValue = modelData.value
                        }
                    }
                }
            }
        }
    }
}
