import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// ArduPilot's frame page: the frame class and type.
SetupPage {
    id: root
    objectName: "apmAirframeComponent"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent

        ColumnLayout {
            width: root.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight / 2

            FactPanelController { id: _controller }

            LabelledFactComboBox {
                objectName: "apmAirframe_frameClass"
                label: qsTr("Frame Class")
                fact: _controller.getParameterFact(-1, "FRAME_CLASS")
                indexModel: false
            }
            LabelledFactComboBox {
                objectName: "apmAirframe_frameType"
                visible: _controller.parameterExists(-1, "FRAME_TYPE")
                label: qsTr("Frame Type")
                fact: _controller.parameterExists(-1, "FRAME_TYPE") ? _controller.getParameterFact(-1, "FRAME_TYPE") : null
                indexModel: false
            }
        }
    }
}
