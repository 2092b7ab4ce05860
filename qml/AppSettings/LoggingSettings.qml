import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The application log on disk (switch, folder, rotation) and how the log viewer shows and
// saves what it keeps.
SettingsPage {
    id: root
    objectName: "settingsPage_AppLogging"

    readonly property var _log: Orbisk.settingsManager.logManagerSettings
    readonly property var _app: Orbisk.settingsManager.appSettings
    readonly property var _diskFacts: [_log.diskLoggingEnabled, _log.diskLoggingMaxFileSizeMB, _log.diskLoggingMaxBackupFiles]
    readonly property var _viewerFacts: [_log.saveFormat, _app.showAppLogTimestampAsElapsedTime, _app.gstDebugLevel]

    function sectionVisible(index) {
        return (index === 0 ? _diskFacts : _viewerFacts).some(fact => fact.userVisible)
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_SaveToDisk"
        Layout.fillWidth: true
        heading: qsTranslate("Logging.SettingsUI.json", "Save To Disk")
        visible: root.sectionShown(0) && root.sectionVisible(0)

        SettingsFactRow { fact: root._log.diskLoggingEnabled }
        // The log goes into the "Logs" folder of the application's save path.
        SettingsRow {
            fact: root._app.savePath
            LabelledFactBrowse { Layout.fillWidth: true; label: fact.label; fact: root._app.savePath }
        }
        OBKLabel {
            objectName: "loggingFolderLabel"
            Layout.fillWidth: true
            wrapMode: Text.WrapAnywhere
            text: qsTr("Log folder: %1").arg(root._app.logSavePath !== "" ? root._app.logSavePath : qsTr("<not set>"))
        }
        SettingsFactRow {
            fact: root._log.diskLoggingMaxFileSizeMB
            kind: "field"
            controlEnabled: root._log.diskLoggingEnabled.rawValue
        }
        SettingsFactRow {
            fact: root._log.diskLoggingMaxBackupFiles
            kind: "field"
            controlEnabled: root._log.diskLoggingEnabled.rawValue
        }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_LogViewer"
        Layout.fillWidth: true
        heading: qsTranslate("Logging.SettingsUI.json", "Log Viewer")
        visible: root.sectionShown(1) && root.sectionVisible(1)

        SettingsFactRow { fact: root._log.saveFormat; kind: "combo" }
        SettingsFactRow { fact: root._app.showAppLogTimestampAsElapsedTime }
        SettingsFactRow { fact: root._app.gstDebugLevel; kind: "combo" }
    }
}
