import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The AutoTune switch: which of RC channels 7 to 12 carries option 17, at most one of them.
APMChannelChoice {
    objectName: "autotune_channel"
    controller: _controller
    label: qsTr("Channel for AutoTune switch:")
    disabledText: qsTr("None")
    prefix: "RC"
    suffix: "_OPTION"
    channelList: [7, 8, 9, 10, 11, 12]
    value: 17
    clearOthers: true

    FactPanelController { id: _controller }
}
