import QtQuick
import QtTest

import Orbisk
import Orbisk.Controls

Item {
    id: root
    width: 800
    height: 600

    Component { id: buttonComponent; PreFlightCheckButton { name: "Battery" } }
    Component {
        id: groupComponent
        PreFlightCheckGroup {
            name: "Group"
            property alias first: _first
            property alias second: _second
            PreFlightCheckButton { id: _first; name: "First"; manualText: "Check it" }
            PreFlightCheckButton { id: _second; name: "Second"; telemetryFailure: true; telemetryTextFailure: "Low" }
        }
    }

    TestCase {
        name: "PreFlightCheckButton"
        when: windowShown

        function click(button) {
            mouseClick(button)
        }

        function test_failureWithoutOverrideCannotBeClickedPast() {
            const button = createTemporaryObject(buttonComponent, root,
                                                 { manualText: "Confirm", telemetryFailure: true, telemetryTextFailure: "Low battery" })
            verify(button.failed)
            click(button)
            click(button)
            verify(button.failed)
            verify(!button.passed)
            compare(button.text, "<b>Battery</b>: Low battery")
        }

        function test_overrideThenManualToggle() {
            const button = createTemporaryObject(buttonComponent, root,
                                                 { manualText: "Confirm", telemetryFailure: true,
                                                   telemetryTextFailure: "Low battery", allowTelemetryFailureOverride: true })
            verify(!button.failed)
            verify(!button.passed)
            compare(button.text, "<b>Battery</b>: Low battery")

            click(button)   // passes the telemetry state only
            verify(!button.passed)
            compare(button.text, "<b>Battery</b>: Confirm")

            click(button)   // the manual check
            verify(button.passed)
            compare(button.text, "<b>Battery</b>: Passed")

            click(button)   // and back to pending
            verify(!button.passed)
            verify(!button.failed)

            button.reset()
            compare(button.text, "<b>Battery</b>: Low battery")
        }

        function test_telemetryRecoveryPasses() {
            const button = createTemporaryObject(buttonComponent, root, { telemetryFailure: true })
            verify(button.failed)
            button.telemetryFailure = false
            verify(button.passed)
            compare(button.text, "<b>Battery</b>: Passed")
        }

        function test_groupFollowsItsButtons() {
            const group = createTemporaryObject(groupComponent, root)
            verify(!group.passed)
            verify(!group.failed)   // the first open check is only pending
            click(group.first)
            verify(!group.passed)
            verify(group.failed)    // now the failed telemetry check is the first open one
            group.second.telemetryFailure = false
            verify(group.passed)
            verify(!group.failed)
        }
    }
}
