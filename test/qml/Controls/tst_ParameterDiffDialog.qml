import QtQuick
import QtQuick.Controls
import QtTest

import Orbisk
import Orbisk.Controls

Item {
    id: root
    width: 800
    height: 600

    // The counts a parameter controller reports after comparing a file.
    Component {
        id: controllerComponent
        QtObject {
            property bool diffMultipleComponents: false
            property bool diffOtherVehicle: false
            property int diffParsedCount: 0
            property int diffUnchangedCount: 0
            property int diffReadOnlyCount: 0
            property int diffNoVehicleCount: 0
            property int diffSendableCount: 0
            property int diffSelectedCount: 0
            property var diffMissingParams: []
            property ListModel diffList: ListModel { }
            property int sent: 0
            function sendDiff() { sent++ }
            function clearDiff() { }
        }
    }
    Component { id: dialogComponent; ParameterDiffDialog { destroyOnClose: false } }

    TestCase {
        name: "ParameterDiffDialog"
        when: windowShown

        function openDialog(counts) {
            const controller = createTemporaryObject(controllerComponent, root, counts)
            const dialog = createTemporaryObject(dialogComponent, root, { paramController: controller })
            dialog.open()
            tryCompare(dialog, "opened", true)
            return dialog
        }

        function test_summary_data() {
            return [
                { tag: "one parameter, nothing to say", counts: { diffParsedCount: 1 },
                  text: "Loaded 1 parameter from file." },
                { tag: "several, nothing to say", counts: { diffParsedCount: 4 },
                  text: "Loaded 4 parameters from file." },
                { tag: "three clauses in order", counts: { diffParsedCount: 6, diffSendableCount: 3, diffSelectedCount: 3,
                                                          diffNoVehicleCount: 1, diffUnchangedCount: 2, diffReadOnlyCount: 1 },
                  text: "Loaded 6 parameters from file: 3 will be changed (including 1 not currently on the Vehicle), 2 already match the Vehicle, 1 read-only parameter will not be sent." },
                { tag: "changed only", counts: { diffParsedCount: 2, diffSendableCount: 2, diffSelectedCount: 2 },
                  text: "Loaded 2 parameters from file: 2 will be changed." },
                { tag: "single parameter matching", counts: { diffParsedCount: 1, diffUnchangedCount: 1 },
                  text: "Loaded 1 parameter from file: 1 already matches the Vehicle." },
                { tag: "read-only plural and missing", counts: { diffParsedCount: 3, diffReadOnlyCount: 3,
                                                                diffMissingParams: ["A", "B"] },
                  text: "Loaded 3 parameters from file: 3 read-only parameters will not be sent, 2 not found on the Vehicle and cannot be sent." }
            ]
        }

        function test_summary(data) {
            const dialog = openDialog(data.counts)
            compare(findChild(dialog, "diffSummaryLabel").text, data.text)
        }

        function test_okOnlyWithSomethingToSend_data() {
            return [
                { tag: "nothing changed", counts: { diffParsedCount: 2, diffUnchangedCount: 2 },
                  buttons: Dialog.Cancel, hint: false, acceptable: false },
                { tag: "changed, all unticked", counts: { diffParsedCount: 2, diffSendableCount: 2 },
                  buttons: Dialog.Ok | Dialog.Cancel, hint: true, acceptable: false },
                { tag: "changed and ticked", counts: { diffParsedCount: 2, diffSendableCount: 2, diffSelectedCount: 1 },
                  buttons: Dialog.Ok | Dialog.Cancel, hint: true, acceptable: true }
            ]
        }

        function test_okOnlyWithSomethingToSend(data) {
            const dialog = openDialog(data.counts)
            compare(dialog.buttons, data.buttons)
            compare(findChild(dialog, "diffOkHintLabel").visible, data.hint)
            compare(dialog.acceptButtonEnabled, data.acceptable)
        }
    }
}
