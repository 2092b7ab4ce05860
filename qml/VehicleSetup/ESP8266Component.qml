import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The ESP8266 WiFi bridge: access point and station settings, serial link, and the traffic
// counters of the bridge's own status document.
SetupPage {
    id: root
    objectName: "esp8266Component"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent

        ColumnLayout {
            id: _page
            objectName: "esp8266_page"
            width: root.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight

            ESP8266ComponentController { id: _controller }

            function _fact(name, report) {
                return _controller.parameterExists(_controller.componentID, name) || report
                        ? _controller.getParameterFact(_controller.componentID, name, report) : null
            }
            readonly property var _mode: _fact("WIFI_MODE", false)
            readonly property var _channel: _fact("WIFI_CHANNEL", true)
            readonly property var _hostPort: _fact("WIFI_UDP_HPORT", true)
            readonly property var _clientPort: _fact("WIFI_UDP_CPORT", true)
            readonly property bool _apMode: !_mode || _mode.rawValue === 0
            readonly property var _vehicle: _controller.vehicle
            // The bridge's names and passwords hold up to 16 characters: room for all of them.
            readonly property real _nameFieldWidth: ScreenTools.defaultFontPixelWidth * 22

            // The bridge's counters, from /status.json.
            property var _status: ({})
            property int _errors: 0
            readonly property bool _polling: _timer.running
            property bool _resetCounters: false

            function _thousands(value) {
                return value === undefined ? "-" : Number(value).toLocaleString(Qt.locale("en_US"), "f", 0)
            }

            // The request in flight, and whether the page is still there for its answer: an answer
            // that comes after the page is gone (the operator went on to another page) finds
            // neither `_page` nor `_timer`, so it must not touch them.
            property var _request: null
            property var _live: ({ value: true })
            Component.onDestruction: {
                _live.value = false
                _abortRequest()
            }

            function _abortRequest() {
                const pending = _request
                _request = null
                if (pending) {
                    pending.abort()
                }
            }

            function _poll() {
                _timer.stop()
                _abortRequest()
                const request = new XMLHttpRequest()
                const live = _live
                _request = request
                const query = _resetCounters ? "?r=1" : ""
                _resetCounters = false
                request.onreadystatechange = function() {
                    if (request.readyState !== XMLHttpRequest.DONE || !live.value || _page._request !== request) {
                        return
                    }
                    _page._request = null
                    let reply
                    try {
                        reply = JSON.parse(request.responseText)
                    } catch (e) {
                        // Not the bridge: stop asking.
                        return
                    }
                    if (reply.errors !== undefined) {
                        const first = Array.isArray(reply.errors) && reply.errors.length > 0 ? reply.errors[0] : {}
                        console.log(qsTr("Error fetching WiFi Bridge Status: %1").arg(String(first.message)))
                        _page._errors++
                        if (_page._errors < 2) {
                            _timer.start()
                        }
                        return
                    }
                    _page._status = reply
                    _page._errors = 0
                    _timer.start()
                }
                request.open("GET", "http://" + _controller.wifiIPAddress + ":" + _controller.statusPort + "/status.json" + query)
                request.send()
            }

            Timer {
                id: _timer
                interval: 1000
                repeat: true
                running: true
                onTriggered: _page._poll()
            }

            ConfigSection {
                Layout.fillWidth: true
                heading: qsTr("ESP WiFi Bridge Settings")
                iconSource: _page._apMode ? "/qmlimages/APMode.svg" : "/qmlimages/StationMode.svg"

                GridLayout {
                    columns: 2
                    columnSpacing: ScreenTools.defaultFontPixelWidth * 2

                    OBKLabel { text: qsTr("WiFi Mode"); visible: !!_page._mode }
                    OBKComboBox {
                        visible: !!_page._mode
                        model: [qsTr("Access Point Mode"), qsTr("Station Mode")]
                        currentIndex: _page._mode ? _page._mode.rawValue : 0
                        onActivated: (index) => _page._mode.rawValue = index
                    }
                    OBKLabel { text: qsTr("WiFi Channel") }
                    OBKComboBox {
                        enabled: _page._apMode && !!_page._channel
                        model: _controller.wifiChannels
                        currentIndex: _page._channel ? _page._channel.rawValue - 1 : 0
                        onActivated: (index) => _page._channel.rawValue = index + 1
                    }
                    OBKLabel { text: qsTr("WiFi AP SSID") }
                    OBKTextField {
                        objectName: "esp8266_ssid"
                        Layout.preferredWidth: _page._nameFieldWidth
                        maximumLength: 16
                        text: _controller.wifiSSID
                        onEditingFinished: _controller.wifiSSID = text
                    }
                    OBKLabel { text: qsTr("WiFi AP Password") }
                    ESP8266PasswordField {
                        objectName: "esp8266_password"
                        fieldWidth: _page._nameFieldWidth
                        text: _controller.wifiPassword
                        onEdited: (value) => _controller.wifiPassword = value
                    }
                    OBKLabel { text: qsTr("WiFi STA SSID") }
                    OBKTextField {
                        Layout.preferredWidth: _page._nameFieldWidth
                        enabled: !!_page._mode && _page._mode.rawValue === 1
                        maximumLength: 16
                        text: _controller.wifiSSIDSta
                        onEditingFinished: _controller.wifiSSIDSta = text
                    }
                    OBKLabel { text: qsTr("WiFi STA Password") }
                    ESP8266PasswordField {
                        fieldWidth: _page._nameFieldWidth
                        enabled: !!_page._mode && _page._mode.rawValue === 1
                        text: _controller.wifiPasswordSta
                        onEdited: (value) => _controller.wifiPasswordSta = value
                    }
                    OBKLabel { text: qsTr("UART Baud Rate") }
                    OBKComboBox {
                        model: _controller.baudRates
                        currentIndex: _controller.baudIndex
                        onActivated: (index) => _controller.baudIndex = index
                    }
                    OBKLabel { text: qsTr("OBK UDP Port") }
                    OBKTextField {
                        enabled: !!_page._hostPort
                        text: _page._hostPort ? _page._hostPort.valueString : ""
                        validator: IntValidator { bottom: 1024; top: 65535 }
                        onEditingFinished: if (_page._hostPort && acceptableInput) _page._hostPort.rawValue = parseInt(text)
                    }
                }
            }

            ConfigSection {
                Layout.fillWidth: true
                heading: qsTr("ESP WiFi Bridge Status")

                GridLayout {
                    columns: 4
                    columnSpacing: ScreenTools.defaultFontPixelWidth * 2

                    Item { width: 1; height: 1 }
                    OBKLabel { text: qsTr("Bridge/Vehicle Link") }
                    OBKLabel { text: qsTr("Bridge/OBK Link") }
                    OBKLabel { text: qsTr("OBK/Bridge Link") }

                    OBKLabel { text: qsTr("Messages Received") }
                    OBKLabel { objectName: "esp8266_vpackets"; text: _page._thousands(_page._status.vpackets) }
                    OBKLabel { text: _page._thousands(_page._status.gpackets) }
                    OBKLabel { text: _page._vehicle ? _page._thousands(_page._vehicle.messagesReceived) : "-" }

                    OBKLabel { text: qsTr("Messages Lost") }
                    OBKLabel { text: _page._thousands(_page._status.vlost) }
                    OBKLabel { text: _page._thousands(_page._status.glost) }
                    OBKLabel { text: _page._vehicle ? _page._thousands(_page._vehicle.messagesLost) : "-" }

                    OBKLabel { text: qsTr("Messages Sent") }
                    OBKLabel { text: _page._thousands(_page._status.vsent) }
                    OBKLabel { text: _page._thousands(_page._status.gsent) }
                    OBKLabel { text: _page._vehicle ? _page._thousands(_page._vehicle.messagesSent) : "-" }
                }
            }

            RowLayout {
                spacing: ScreenTools.defaultFontPixelWidth
                OBKButton {
                    text: qsTr("Restore Defaults")
                    onClicked: _controller.restoreDefaults()
                }
                OBKButton {
                    text: qsTr("Restart WiFi Bridge")
                    enabled: !_controller.busy
                    onClicked: _rebootFactory.open({})
                }
                OBKButton {
                    text: qsTr("Reset Counters")
                    onClicked: {
                        _page._resetCounters = true
                        _page._poll()
                        if (_page._vehicle) {
                            _page._vehicle.resetCounters()
                        }
                    }
                }
            }

            OBKPopupDialogFactory { id: _rebootFactory; dialogComponent: _rebootComponent }
            Component {
                id: _rebootComponent
                OBKSimpleMessageDialog {
                    title: qsTr("Reboot WiFi Bridge")
                    text: qsTr("This will restart the WiFi Bridge so the settings you've changed can take effect. Note that you may have to change your computer WiFi settings and Orbisk link settings to match these changes. Are you sure you want to restart it?")
                    buttons: Dialog.Yes | Dialog.No
                    acceptFunction: function() { _controller.reboot() }
                }
            }
        }
    }
}
