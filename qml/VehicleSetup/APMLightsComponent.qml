import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The submarine's lights: which outputs drive lights 1 and 2 (servo functions 59 and 60) and in
// how many steps the brightness changes.
SetupPage {
    id: root
    objectName: "apmLightsComponent"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent

        ColumnLayout {
            id: _page
            width: root.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight

            FactPanelController { id: _controller }

            function _fact(name) {
                return _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name, false) : null
            }

            readonly property var _pwmCount: _fact("BRD_PWM_COUNT")
            // A count of 7 stands for 3 outputs on these boards.
            readonly property int _lastChannel: _pwmCount ? 8 + (_pwmCount.rawValue === 7 ? 3 : _pwmCount.rawValue) : 16
            readonly property var _channels: {
                const list = []
                for (let n = 5; n <= _lastChannel; n++) {
                    list.push(n)
                }
                return list
            }
            // 3.5.2 and newer keep the step count; older firmware keeps the step size.
            readonly property bool _stepCount: _controller.vehicle && _controller.vehicle.versionCompare(3, 5, 2) >= 0
            readonly property var _steps: _fact("JS_LIGHTS_STEPS")
            readonly property var _step: _fact("JS_LIGHTS_STEP")
            readonly property real _pwmRange: 800

            function _stepsFromSize(size) {
                for (let i = 1; i <= 10; i++) {
                    if (size >= _pwmRange / i) {
                        return i
                    }
                }
                return 10
            }

            Component.onCompleted: {
                if (!_stepCount && _step) {
                    const steps = _stepsFromSize(_step.rawValue)
                    _step.rawValue = Math.max(80, _pwmRange / steps)
                }
            }

            ConfigSection {
                Layout.fillWidth: true
                heading: qsTr("Light Output Channels")

                ColumnLayout {
                    Layout.fillWidth: true
                    Repeater {
                        model: [{ label: qsTr("Lights 1"), func: 59 }, { label: qsTr("Lights 2"), func: 60 }]
                        APMChannelChoice {
                            required property var modelData
                            objectName: "lights_output" + (modelData.func - 58)
                            controller: _controller
                            label: modelData.label
                            prefix: "SERVO"
                            suffix: "_FUNCTION"
                            channelList: _page._channels
                            value: modelData.func
                            clearOthers: true
                        }
                    }
                    LabelledComboBox {
                        objectName: "lights_steps"
                        Layout.fillWidth: true
                        visible: _page._stepCount ? !!_page._steps : !!_page._step
                        label: qsTr("Brightness Steps")
                        model: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]
                        currentIndex: _page._stepCount ? (_page._steps ? _page._steps.rawValue - 1 : -1)
                                                       : (_page._step ? _page._stepsFromSize(_page._step.rawValue) - 1 : -1)
                        onActivated: (index) => {
                            if (_page._stepCount) {
                                _page._steps.rawValue = index + 1
                            } else {
                                _page._step.rawValue = _page._pwmRange / (index + 1)
                            }
                        }
                    }
                }
            }
        }
    }
}
