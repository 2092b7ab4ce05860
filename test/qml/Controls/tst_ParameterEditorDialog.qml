import QtQuick
import QtQuick.Controls
import QtTest

import Orbisk
import Orbisk.Controls

Item {
    id: root
    width: 800
    height: 600

    Component { id: dialogComponent; ParameterEditorDialog { destroyOnClose: false } }

    TestCase {
        name: "ParameterEditorDialog"
        when: windowShown

        function openDialog(metaData, rawValue) {
            const fact = testFacts.make(metaData, rawValue)
            const dialog = createTemporaryObject(dialogComponent, root, { fact: fact })
            dialog.open()
            tryCompare(dialog, "opened", true)
            return dialog
        }

        function save(dialog, text) {
            const field = findChild(dialog, "valueField")
            field.text = text
            dialog._accept()
        }

        function test_invalidTextKeepsDialogOpen() {
            const dialog = openDialog({ type: "int32", min: 0, max: 10 }, 3)
            save(dialog, "45")
            verify(dialog.opened)
            compare(dialog.fact.value, 3)
            const error = findChild(dialog, "validationErrorLabel")
            compare(error.text, dialog.fact.validate("45", false))
            verify(error.text !== "")

            save(dialog, "7")
            compare(dialog.fact.value, 7)
            tryCompare(dialog, "opened", false)
        }

        function test_enumSavesChosenIndex() {
            const dialog = openDialog({ type: "uint8", values: [{ value: 5, description: "Five" },
                                                                  { value: 9, description: "Nine" }] }, 5)
            verify(!findChild(dialog, "valueField").visible)
            findChild(dialog, "valueComboBox").currentIndex = 1
            dialog._accept()
            compare(dialog.fact.value, 9)
        }

        function test_readOnlyOffersOnlyClose() {
            const dialog = openDialog({ type: "int32", readOnly: true }, 3)
            compare(dialog.buttons, Dialog.Close)
            verify(findChild(dialog, "readOnlyValueLabel").visible)
            verify(!findChild(dialog, "forceEditCheckBox").visible)
            compare(dialog.title, "Value Editor")
        }
    }
}
