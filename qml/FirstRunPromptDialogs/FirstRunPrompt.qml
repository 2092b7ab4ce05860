import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

// A prompt the main window shows once: however it is closed, its id is
// recorded so that later starts skip it.
OBKPopupDialog {
    property int promptId
    property bool markAsShownOnClose: true

    buttons: Dialog.Ok

    onClosed: {
        if (markAsShownOnClose) {
            Orbisk.settingsManager.appSettings.firstRunPromptIdsMarkIdAsShown(promptId)
        }
    }
}
