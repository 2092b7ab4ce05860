import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtPositioning

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The sensors page's settings dialog: board and compass orientation, compass use and priority,
// and, before a calibration, its options (simple accelerometer calibration, fast compass
// calibration from a position). `mode` is "accel", "compass" or "settings".
OBKPopupDialog {
    id: root
    objectName: "apmSensorsSettingsDialog"
    title: mode === "compass" ? qsTr("Calibrate Compass") : (mode === "accel" ? qsTr("Calibrate Accelerometer") : qsTr("Sensor Settings"))
    buttons: mode === "settings" ? Dialog.Close : Dialog.Ok | Dialog.Cancel

    property string mode: "settings"
    property var controller: null
    property var params: null
    property var decoder: null
    property bool sub: false

    function fact(name) {
        return controller && controller.parameterExists(-1, name) ? controller.getParameterFact(-1, name, false) : null
    }

    readonly property var _boardOrientation: fact("AHRS_ORIENTATION")
    readonly property var _autoRotate: fact("COMPASS_AUTO_ROT")
    readonly property var _autoDec: fact("COMPASS_AUTODEC")
    readonly property var _declination: fact("COMPASS_DEC")
    readonly property var _positionManager: Orbisk.obkPositionManger
    readonly property var _gcsPosition: _positionManager ? _positionManager.gcsPosition : QtPositioning.coordinate()
    readonly property var _mapPosition: Orbisk.flightMapPosition

    // Bit k set for each priority slot that holds a compass.
    function _fastCalMask() {
        let mask = 0
        for (let k = 0; k < 3; k++) {
            const prio = params.compassPrioFacts[k]
            if (prio && prio.rawValue !== 0) {
                mask |= 1 << k
            }
        }
        return mask
    }

    onAccepted: {
        if (mode === "accel") {
            controller.calibrateAccel(_simpleAccel.checked)
        } else if (mode === "compass") {
            if (_fastCal.checked) {
                const lat = parseFloat(_latField.text)
                const lon = parseFloat(_lonField.text)
                // A position that is not a number starts nothing.
                if (isNaN(lat) || isNaN(lon)) {
                    return
                }
                controller.calibrateCompassNorth(lat, lon, _fastCalMask())
            } else {
                controller.calibrateCompass()
            }
        }
    }

    ColumnLayout {
        spacing: ScreenTools.defaultFontPixelHeight / 2

        LabelledFactComboBox {
            objectName: "sensorsSettings_boardOrientation"
            visible: !!root._boardOrientation
            label: qsTr("Autopilot Orientation")
            fact: root._boardOrientation
            indexModel: false
        }

        Repeater {
            model: root.mode === "accel" || !root.params ? [] : root.params.compasses

            ColumnLayout {
                id: _compass
                required property var modelData
                readonly property bool _primary: !!root.params.primaryFact && root.params.primaryFact.rawValue === modelData.index
                readonly property bool _external: !!modelData.externalFact && modelData.externalFact.rawValue !== 0
                objectName: "sensorsSettings_compass" + (modelData.index + 1)
                visible: root.params.available(modelData)

                OBKLabel {
                    text: {
                        let label = qsTr("Compass %1 ").arg(_compass.modelData.index + 1)
                        let open = false
                        if (root.params.primaryFact) {
                            label += _compass._primary ? qsTr("(primary") : qsTr("(secondary")
                            open = true
                        }
                        if (_compass.modelData.externalFact) {
                            label += (open ? ", " : "(") + (_compass._external ? qsTr("external") : qsTr("internal"))
                            open = true
                        }
                        return open ? label + ")" : label
                    }
                }
                OBKLabel {
                    objectName: "sensorsSettings_compassId" + (_compass.modelData.index + 1)
                    text: _compass.modelData.devIdFact ? root.decoder.decode("COMPASS_DEV_ID", _compass.modelData.devIdFact.rawValue) : ""
                }
                FactCheckBox {
                    visible: !_compass._primary && !!_compass.modelData.useFact
                    text: qsTr("Use Compass")
                    fact: _compass.modelData.useFact ? _compass.modelData.useFact : null
                }
                OBKComboBox {
                    visible: !!root.params.compassPrioFacts[0]
                    model: [qsTr("Priority 1"), qsTr("Priority 2"), qsTr("Priority 3"), qsTr("Not Set")]
                    currentIndex: root.params.priority(_compass.modelData)
                    onActivated: (index) => {
                        // "Not Set" is what a compass in no slot shows; it cannot be chosen.
                        if (index < 3 && root.params.compassPrioFacts[index]) {
                            root.params.compassPrioFacts[index].rawValue = _compass.modelData.devIdFact.rawValue
                        }
                        currentIndex = Qt.binding(() => root.params.priority(_compass.modelData))
                    }
                }
                LabelledFactComboBox {
                    visible: _compass._external && !!_compass.modelData.orientFact && !(root._autoRotate && root._autoRotate.rawValue === 2)
                    label: qsTr("Orientation")
                    fact: _compass.modelData.orientFact
                    indexModel: false
                }
            }
        }

        ColumnLayout {
            visible: root.sub && root.mode !== "accel" && !!root._autoDec
            OBKCheckBox {
                id: _manualDec
                text: qsTr("Manual Magnetic Declination")
                checked: !!root._autoDec && root._autoDec.rawValue === 0
                onClicked: root._autoDec.rawValue = checked ? 0 : 1
            }
            LabelledFactTextField {
                visible: _manualDec.checked && !!root._declination
                label: qsTr("Declination")
                fact: root._declination
            }
        }

        OBKCheckBox {
            id: _simpleAccel
            objectName: "sensorsSettings_simpleAccel"
            visible: root.mode === "accel"
            text: qsTr("Simple Accelerometer Calibration")
        }

        ColumnLayout {
            visible: root.mode === "compass"
            OBKCheckBox {
                id: _fastCal
                objectName: "sensorsSettings_fastCal"
                text: qsTr("Fast Calibration")
            }
            OBKLabel {
                visible: _fastCal.checked
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 50
                wrapMode: Text.WordWrap
                text: qsTr("Point the vehicle's nose north, hold it still and give its position.")
            }
            RowLayout {
                visible: _fastCal.checked
                OBKLabel { text: qsTr("Latitude") }
                OBKTextField { id: _latField; objectName: "sensorsSettings_latitude" }
                OBKLabel { text: qsTr("Longitude") }
                OBKTextField { id: _lonField; objectName: "sensorsSettings_longitude" }
            }
            OBKButton {
                visible: _fastCal.checked && root._gcsPosition.isValid
                text: qsTr("Use GCS position instead")
                onClicked: {
                    _latField.text = root._gcsPosition.latitude.toFixed(7)
                    _lonField.text = root._gcsPosition.longitude.toFixed(7)
                }
            }
            OBKButton {
                visible: _fastCal.checked && !root._gcsPosition.isValid && root._mapPosition.isValid
                text: qsTr("Use current map position instead")
                onClicked: {
                    _latField.text = root._mapPosition.latitude.toFixed(7)
                    _lonField.text = root._mapPosition.longitude.toFixed(7)
                }
            }
        }
    }
}
