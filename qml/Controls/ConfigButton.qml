import QtQuick

// A settings entry whose icon turns red while its setup is incomplete.
SettingsButton {
    property bool setupComplete: true

    _iconColor: setupComplete ? textColor : "red"
}
