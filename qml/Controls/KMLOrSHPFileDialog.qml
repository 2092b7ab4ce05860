import QtQuick

import Orbisk
import Orbisk.Controls
import Orbisk.Geo

OBKFileDialog {
    folder: Orbisk.settingsManager.appSettings.missionSavePath
    title: qsTr("Select File")
    nameFilters: ShapeFileHelper.fileDialogKMLOrSHPFilters
}
