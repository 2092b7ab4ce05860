import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

import "APMChannelAssign.js" as Channels

// "Disabled" or the channel whose parameter (prefix + n + suffix) holds value. Choosing a channel
// writes value to it; "Disabled" resets the channel holding it. With clearOthers, every other
// channel holding value is reset first, so only one holds it.
LabelledComboBox {
    id: control

    property var controller
    property string prefix
    property string suffix
    property var channelList: []
    property int value
    property bool clearOthers: false
    property string disabledText: qsTr("Disabled")

    readonly property int current: controller && channelList.length > 0
                                   ? Channels.holding(controller, prefix, suffix, channelList[0], channelList[channelList.length - 1], value) : 0

    model: [disabledText].concat(channelList.map(n => qsTr("Channel %1").arg(n)))
    currentIndex: current === 0 ? 0 : channelList.indexOf(current) + 1
    onActivated: (index) => {
        const first = channelList[0]
        const last = channelList[channelList.length - 1]
        if (index === 0 || clearOthers) {
            if (clearOthers) {
                Channels.clearAll(controller, prefix, suffix, first, last, value)
            } else {
                Channels.assign(controller, prefix, suffix, current, 0)
            }
        }
        if (index > 0) {
            Channels.assign(controller, prefix, suffix, channelList[index - 1], value)
        }
    }
}
