import QtQuick

import OBK
import Orbisk

// The fly view's tool-strip button that opens and closes the 3D view.
ToolStripAction {
    readonly property bool _open: OBKViewer3DManager.displayMode === OBKViewer3DManager.View3D

    objectName: "flyViewAction_viewer3D"
    visible: Orbisk.settingsManager.viewer3DSettings.enabled.rawValue
    text: _open ? qsTr("Fly") : qsTr("3D View")
    iconSource: _open ? "/qmlimages/PaperPlane.svg" : "/qml/Orbisk/Viewer3D/City3DMapIcon.svg"
    onTriggered: OBKViewer3DManager.setDisplayMode(_open ? OBKViewer3DManager.Map : OBKViewer3DManager.View3D)
}
