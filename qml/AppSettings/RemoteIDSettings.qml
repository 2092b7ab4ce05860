import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The identity the ground station hands the vehicle for Remote ID broadcasts.
SettingsPage {
    id: root
    objectName: "settingsPage_RemoteID"

    // Stored values of the group's region, location and classification choices.
    readonly property int _regionEU: 1
    readonly property int _locationTakeoff: 0
    readonly property int _locationFixed: 2
    readonly property int _classificationEU: 1

    readonly property var _rid: Orbisk.settingsManager.remoteIDSettings
    readonly property bool _eu: _rid.region.rawValue === _regionEU
    readonly property var _sectionFacts: [
        [_rid.region],
        [_rid.sendBasicID, _rid.basicIDType, _rid.basicIDUaType, _rid.basicID],
        [_rid.sendOperatorID, _rid.operatorIDType, _rid.operatorIDEU, _rid.operatorIDFAA],
        [_rid.sendSelfID, _rid.selfIDType, _rid.selfIDFree, _rid.selfIDExtended, _rid.selfIDEmergency],
        [_rid.locationType, _rid.latitudeFixed, _rid.longitudeFixed, _rid.altitudeFixed],
        null,
        null,
        [_rid.classificationType, _rid.categoryEU, _rid.classEU]
    ]

    function sectionVisible(index) {
        const facts = _sectionFacts[index]
        return facts === null || facts.some(fact => fact.userVisible)
    }

    function _heading(text) {
        return qsTranslate("RemoteID.SettingsUI.json", text)
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_Region"
        Layout.fillWidth: true
        heading: root._heading("Region")
        visible: root.sectionShown(0) && root.sectionVisible(0)
        SettingsFactRow { fact: root._rid.region; kind: "combo" }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_BasicID"
        Layout.fillWidth: true
        heading: root._heading("Basic ID")
        visible: root.sectionShown(1) && root.sectionVisible(1)
        SettingsFactRow { fact: root._rid.sendBasicID }
        SettingsFactRow { fact: root._rid.basicIDType; kind: "combo"; controlEnabled: root._rid.sendBasicID.rawValue }
        SettingsFactRow { fact: root._rid.basicIDUaType; kind: "combo"; controlEnabled: root._rid.sendBasicID.rawValue }
        SettingsFactRow { fact: root._rid.basicID; kind: "field"; controlEnabled: root._rid.sendBasicID.rawValue }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_OperatorID"
        Layout.fillWidth: true
        heading: root._heading("Operator ID")
        visible: root.sectionShown(2) && root.sectionVisible(2)
        // In the EU the operator ID is always broadcast.
        SettingsFactRow { fact: root._rid.sendOperatorID; controlEnabled: !root._eu }
        SettingsFactRow {
            fact: root._rid.operatorIDType
            kind: "combo"
            condition: root._rid.operatorIDType.enumStrings.length > 1
        }
        SettingsFactRow { fact: root._rid.operatorIDEU; kind: "field"; condition: root._eu }
        SettingsFactRow { fact: root._rid.operatorIDFAA; kind: "field"; condition: !root._eu }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_SelfID"
        Layout.fillWidth: true
        heading: root._heading("Self ID")
        visible: root.sectionShown(3) && root.sectionVisible(3)
        SettingsFactRow { fact: root._rid.sendSelfID }
        SettingsFactRow { fact: root._rid.selfIDType; kind: "combo"; controlEnabled: root._rid.sendSelfID.rawValue }
        SettingsFactRow { fact: root._rid.selfIDFree; kind: "field"; controlEnabled: root._rid.sendSelfID.rawValue }
        SettingsFactRow { fact: root._rid.selfIDExtended; kind: "field"; controlEnabled: root._rid.sendSelfID.rawValue }
        SettingsFactRow { fact: root._rid.selfIDEmergency; kind: "field" }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_GroundStationLocation"
        Layout.fillWidth: true
        heading: root._heading("GroundStation Location")
        visible: root.sectionShown(4) && root.sectionVisible(4)
        SettingsFactRow { fact: root._rid.locationType; kind: "combo" }
        Repeater {
            model: [root._rid.latitudeFixed, root._rid.longitudeFixed, root._rid.altitudeFixed]
            SettingsFactRow {
                required property var modelData
                fact: modelData
                kind: "field"
                controlEnabled: root._rid.locationType.rawValue === root._locationFixed
            }
        }
    }

    GcsPositionStatus {
        id: _gcsPositionStatus
        Layout.fillWidth: true
        visible: root.sectionShown(5) && _gcsPositionStatus.shown
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_NMEAExternalGPS"
        Layout.fillWidth: true
        heading: root._heading("NMEA External GPS")
        visible: root.sectionShown(6) && _gpsLocation.shown
        RemoteIDGpsLocation {
            id: _gpsLocation
            Layout.fillWidth: true
            locationIsTakeoff: root._rid.locationType.rawValue === root._locationTakeoff
        }
    }

    SettingsGroupLayout {
        objectName: "settingsGroup_EUVehicleInfo"
        Layout.fillWidth: true
        heading: root._heading("EU Vehicle Info")
        visible: root.sectionShown(7) && root.sectionVisible(7) && root._eu
        SettingsFactRow { fact: root._rid.classificationType; kind: "combo" }
        SettingsFactRow {
            fact: root._rid.categoryEU
            kind: "combo"
            controlEnabled: root._rid.classificationType.rawValue === root._classificationEU
        }
        SettingsFactRow {
            fact: root._rid.classEU
            kind: "combo"
            controlEnabled: root._rid.classificationType.rawValue === root._classificationEU
        }
    }
}
