import QtQuick
import QtTest

import Orbisk
import Orbisk.AppSettings
import Orbisk.GPS.NTRIP

Item {
    id: root
    width: 1000
    height: 800

    Component { id: serverComponent; NtripServerSettings { width: root.width } }
    Component {
        id: listComponent
        NTRIPMountpointList {
            width: root.width
            model: ListModel {
                ListElement { mountpoint: "TEST"; format: "RTCM 3.2"; navSystem: "GPS"; country: "CHE"; bitrate: 9600; distanceKm: -1 }
                ListElement { mountpoint: "NEAR"; format: ""; navSystem: "GPS+GLO"; country: ""; bitrate: 0; distanceKm: 0 }
                ListElement { mountpoint: "FAR"; format: "RTCM 3"; navSystem: ""; country: "DEU"; bitrate: 4800; distanceKm: 312.25 }
            }
        }
    }
    SignalSpy { id: selectedSpy; signalName: "mountpointSelected" }

    TestCase {
        name: "NtripServerSettings"
        when: windowShown

        function test_passwordShowHide() {
            const page = createTemporaryObject(serverComponent, root)
            const field = findChild(page, "ntripPasswordField")
            const button = findChild(page, "ntripPasswordShowButton")
            verify(field && button)
            compare(field.echoMode, TextInput.Password)
            compare(button.text, "Show")
            mouseClick(button)
            compare(field.echoMode, TextInput.Normal)
            compare(button.text, "Hide")
            mouseClick(button)
            compare(field.echoMode, TextInput.Password)
            compare(button.text, "Show")
        }

        function test_selfSignedFollowsTls() {
            const ntrip = Orbisk.settingsManager.ntripSettings
            const page = createTemporaryObject(serverComponent, root)
            const selfSigned = findChild(page, "ntripAcceptSelfSignedSwitch")
            verify(findChild(page, "ntripHostField") && findChild(page, "ntripUseTlsSwitch") && selfSigned)
            ntrip.ntripUseTls.rawValue = false
            verify(!selfSigned.enabled)
            ntrip.ntripUseTls.rawValue = true
            verify(selfSigned.enabled)
            ntrip.ntripUseTls.rawValue = false
        }
    }

    TestCase {
        name: "NTRIPMountpointList"
        when: windowShown

        function test_rowsAndSelection() {
            const list = createTemporaryObject(listComponent, root, { selectedMountpoint: "NEAR" })
            selectedSpy.target = list
            selectedSpy.clear()
            tryCompare(list, "count", 3)
            const details = ["RTCM 3.2 · GPS · CHE · 9600 bps", "GPS+GLO · 0.0 km", "RTCM 3 · DEU · 4800 bps · 312.3 km"]
            const names = ["TEST", "NEAR", "FAR"]
            for (let i = 0; i < names.length; ++i) {
                const row = findChild(list, "ntripMountpoint_" + names[i])
                verify(row, names[i])
                compare(findChild(row, "ntripMountpointDetails").text, details[i])
            }
            const selectedButton = findChild(list, "ntripSelect_NEAR")
            compare(selectedButton.text, "Selected")
            verify(!selectedButton.enabled)
            const other = findChild(list, "ntripSelect_TEST")
            compare(other.text, "Select")
            mouseClick(other)
            compare(selectedSpy.count, 1)
            compare(selectedSpy.signalArguments[0][0], "TEST")
            // The list only reports the choice; the owner moves the selection.
            compare(other.text, "Select")
            list.selectedMountpoint = "TEST"
            compare(other.text, "Selected")
            compare(selectedButton.text, "Select")
        }
    }
}
