import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The base station's settings; the fields shown follow the receiver's make.
SettingsGroupLayout {
    id: root

    readonly property var _rtk: Orbisk.settingsManager.rtkSettings
    readonly property var _autoConnect: Orbisk.settingsManager.autoConnectSettings
    readonly property var _gpsRtk: Orbisk.gpsRtk
    // baseReceiverManufacturers: 0 All, 1 Trimble, 2 Septentrio, 3 Femtomes, 4 u-blox.
    readonly property int _make: _rtk.baseReceiverManufacturers.rawValue
    readonly property bool _all: _make < 1 || _make > 4
    readonly property bool _ublox: _all || _make === 4
    readonly property bool _durationMakes: _all || _make === 1 || _make === 3 || _make === 4
    readonly property bool _fixed: _rtk.useFixedBasePosition.rawValue === BaseModeDefinition.BaseFixed
    readonly property bool _valid: _gpsRtk ? _gpsRtk.valid.rawValue : false

    objectName: "rtkGpsSettings"
    heading: qsTr("RTK GPS Settings")

    FactCheckBoxSlider {
        objectName: "rtkAutoConnect"
        Layout.fillWidth: true
        text: qsTr("AutoConnect")
        fact: root._autoConnect.autoConnectRTKGPS
    }
    LabelledFactComboBox {
        objectName: "rtkManufacturer"
        Layout.fillWidth: true
        label: qsTr("Settings displayed")
        fact: root._rtk.baseReceiverManufacturers
        indexModel: false
    }
    RowLayout {
        OBKRadioButton {
            objectName: "rtkSurveyIn"
            text: qsTr("Survey-In")
            checked: !root._fixed
            onClicked: root._rtk.useFixedBasePosition.rawValue = BaseModeDefinition.BaseSurveyIn
        }
        OBKRadioButton {
            objectName: "rtkSpecifyPosition"
            text: qsTr("Specify position")
            checked: root._fixed
            onClicked: root._rtk.useFixedBasePosition.rawValue = BaseModeDefinition.BaseFixed
        }
    }
    FactTextFieldSlider {
        objectName: "rtkAccuracySlider"
        Layout.fillWidth: true
        visible: !root._fixed && root._ublox
        label: qsTr("Accuracy")
        fact: root._rtk.surveyInAccuracyLimit
    }
    FactTextFieldSlider {
        objectName: "rtkMinDurationSlider"
        Layout.fillWidth: true
        visible: !root._fixed && root._durationMakes
        label: qsTr("Min Duration")
        fact: root._rtk.surveyInMinObservationDuration
    }
    LabelledFactTextField {
        Layout.fillWidth: true
        visible: root._fixed
        label: root._rtk.fixedBasePositionLatitude.shortDescription
        fact: root._rtk.fixedBasePositionLatitude
    }
    LabelledFactTextField {
        Layout.fillWidth: true
        visible: root._fixed
        label: root._rtk.fixedBasePositionLongitude.shortDescription
        fact: root._rtk.fixedBasePositionLongitude
    }
    LabelledFactTextField {
        Layout.fillWidth: true
        visible: root._fixed
        label: root._rtk.fixedBasePositionAltitude.shortDescription
        fact: root._rtk.fixedBasePositionAltitude
    }
    LabelledFactTextField {
        Layout.fillWidth: true
        visible: root._fixed && root._ublox
        label: root._rtk.fixedBasePositionAccuracy.shortDescription
        fact: root._rtk.fixedBasePositionAccuracy
    }
    RowLayout {
        Layout.fillWidth: true
        visible: root._fixed
        OBKLabel {
            Layout.fillWidth: true
            text: qsTr("Current Base Position")
        }
        OBKButton {
            objectName: "rtkSaveBasePosition"
            enabled: root._valid
            text: root._valid ? qsTr("Save") : qsTr("Not Yet Valid")
            onClicked: {
                root._rtk.fixedBasePositionLatitude.rawValue = root._gpsRtk.currentLatitude.rawValue
                root._rtk.fixedBasePositionLongitude.rawValue = root._gpsRtk.currentLongitude.rawValue
                root._rtk.fixedBasePositionAltitude.rawValue = root._gpsRtk.currentAltitude.rawValue
                root._rtk.fixedBasePositionAccuracy.rawValue = root._gpsRtk.currentAccuracy.rawValue
            }
        }
    }
}
