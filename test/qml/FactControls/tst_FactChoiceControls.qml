import QtQuick
import QtTest

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

Item {
    id: root
    width: 600
    height: 400

    Component { id: comboComponent; FactComboBox { } }
    Component { id: checkBoxSliderComponent; FactCheckBoxSlider { } }
    Component { id: checkBoxComponent; FactCheckBox { } }
    Component { id: bitmaskComponent; FactBitmask { width: 500 } }
    Component { id: bitMaskSliderComponent; FactBitMaskCheckBoxSlider { } }
    Component { id: labelComponent; FactLabel { } }

    readonly property var indoorOutdoor: ({ type: "uint8", values: [
        { value: 1, description: "Indoor" }, { value: 0, description: "Outdoor" } ] })
    readonly property var allBits: ({ type: "uint32", bitmask: [
        { index: 0, description: "All" }, { index: 1, description: "Left" }, { index: 2, description: "Right" } ] })

    TestCase {
        name: "FactChoiceControls"
        when: windowShown

        function test_comboShowsAndWritesEnumValue() {
            const fact = testFacts.make(root.indoorOutdoor, 1)
            const combo = createTemporaryObject(comboComponent, root, { fact: fact })
            compare(combo.currentText, "Indoor")
            combo.forceActiveFocus()
            keyClick(Qt.Key_Down)
            compare(fact.value, 0)
            compare(combo.currentText, "Outdoor")

            // The vehicle changes the value: the box follows.
            fact.value = 1
            compare(combo.currentText, "Indoor")
        }

        function test_comboWithoutEnumValuesWritesIndex() {
            const fact = testFacts.make({ type: "uint8" }, 0)
            const combo = createTemporaryObject(comboComponent, root, { fact: fact, model: ["a", "b", "c"] })
            verify(combo.indexModel)
            combo.forceActiveFocus()
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            compare(fact.value, 2)
        }

        function test_comboFollowsReplacedFact() {
            const first = testFacts.make(root.indoorOutdoor, 1)
            const second = testFacts.make(root.indoorOutdoor, 0)
            const combo = createTemporaryObject(comboComponent, root, { fact: first })
            compare(combo.currentText, "Indoor")
            combo.fact = second
            tryCompare(combo, "currentText", "Outdoor")
            second.value = 1
            compare(combo.currentText, "Indoor")
        }

        function test_checkBoxSliderOnIntegerFact() {
            const fact = testFacts.make({ type: "int32" }, 2)
            const control = createTemporaryObject(checkBoxSliderComponent, root, { fact: fact })
            verify(control.checked)
            mouseClick(control)
            compare(fact.value, 0)
            verify(!control.checked)
            mouseClick(control)
            compare(fact.value, 1)
            // Still following the fact after the clicks.
            fact.value = 0
            verify(!control.checked)
        }

        function test_checkBoxSliderOnBoolFact() {
            const fact = testFacts.make({ type: "bool" }, false)
            const control = createTemporaryObject(checkBoxSliderComponent, root, { fact: fact })
            verify(!control.checked)
            mouseClick(control)
            verify(Boolean(fact.value))
            verify(control.checked)
        }

        function test_checkBoxWritesItsValues() {
            const fact = testFacts.make({ type: "int32" }, 0)
            const box = createTemporaryObject(checkBoxComponent, root, { fact: fact, checkedValue: 7, uncheckedValue: 3 })
            verify(!box.checked)
            mouseClick(box)
            compare(fact.value, 7)
            mouseClick(box)
            compare(fact.value, 3)
            // Any value but 0 shows checked, whatever wrote it.
            verify(box.checked)
            fact.value = 0
            verify(!box.checked)
        }

        function boxes(control) {
            const result = []
            for (let i = 0; i < 3; i++) {
                result.push(findChild(control, "bitmaskCheckBox_" + i))
            }
            return result
        }

        function test_bitmaskFirstEntryIsAll() {
            const fact = testFacts.make(root.allBits, 6)
            const control = createTemporaryObject(bitmaskComponent, root, { fact: fact, firstEntryIsAll: true })
            waitForRendering(control)
            const [all, left, right] = boxes(control)
            verify(!all.checked && left.checked && right.checked)

            mouseClick(all)
            compare(fact.value, 1)
            verify(!left.checked && !right.checked)
            verify(!left.enabled && !right.enabled)

            mouseClick(all)
            compare(fact.value, 0)
            verify(left.enabled && right.enabled)

            mouseClick(right)
            compare(fact.value, 4)
        }

        function test_bitmaskStartsLockedWhenAllIsSet() {
            const fact = testFacts.make(root.allBits, 1)
            const control = createTemporaryObject(bitmaskComponent, root, { fact: fact, firstEntryIsAll: true })
            const [all, left, right] = boxes(control)
            verify(all.checked && all.enabled)
            verify(!left.enabled && !right.enabled)
        }

        function test_bitMaskSliderSetsAndClearsItsBits() {
            const fact = testFacts.make({ type: "uint32" }, 1)
            const control = createTemporaryObject(bitMaskSliderComponent, root, { fact: fact, bitMask: 6 })
            verify(!control.checked)
            mouseClick(control)
            compare(fact.rawValue, 7)
            fact.rawValue = 5
            verify(control.checked)
            mouseClick(control)
            compare(fact.rawValue, 1)
        }

        function test_labelShowsUnits() {
            const fact = testFacts.make({ type: "double", units: "m", decimalPlaces: 1 }, 2.5)
            const label = createTemporaryObject(labelComponent, root, { fact: fact })
            compare(label.text, fact.valueString + " " + fact.units)
            label.showUnits = false
            compare(label.text, fact.valueString)
        }
    }
}
