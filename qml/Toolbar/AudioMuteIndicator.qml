import QtQuick

import Orbisk
import Orbisk.Controls

// Whether spoken messages and sounds are muted; a click switches it.
ToolBarIndicator {
    id: control

    readonly property var _muted: Orbisk.settingsManager ? Orbisk.settingsManager.appSettings.audioMuted : null

    objectName: "audioMuteIndicator"
    visible: !!_muted
    iconSource: _muted && _muted.rawValue ? "/qmlimages/AudioMuted.svg" : "/qmlimages/Audio.svg"
    iconColor: _muted && _muted.rawValue ? _audioPalette.colorOrange : _audioPalette.text

    OBKPalette { id: _audioPalette }

    onClicked: _muted.rawValue = !_muted.rawValue
}
