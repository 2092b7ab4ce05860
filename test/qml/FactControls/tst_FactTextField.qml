import QtQuick
import QtTest

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

Item {
    id: root
    width: 600
    height: 400

    Component {
        id: fieldComponent
        FactTextField { width: 300 }
    }

    Component {
        id: updatedSpyComponent
        SignalSpy { signalName: "updated" }
    }

    TestCase {
        name: "FactTextField"
        when: windowShown

        function makeField(metaData, rawValue) {
            const fact = testFacts.make(metaData, rawValue)
            const field = createTemporaryObject(fieldComponent, root, { fact: fact })
            verify(field)
            return field
        }

        function typeAndEnter(field, text) {
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Delete)
            for (const character of text) {
                keySequence(character)
            }
            keyClick(Qt.Key_Return)
        }

        function test_rangeErrorKeepsValueUntilValidEntry() {
            const field = makeField({ type: "double", min: 0, max: 10, decimalPlaces: 1 }, 5)
            const spy = createTemporaryObject(updatedSpyComponent, root, { target: field })

            typeAndEnter(field, "45")
            verify(field.validationError)
            compare(field._errorString, field.fact.validate("45", false))
            verify(field._errorString !== "")
            compare(field.fact.value, 5)
            compare(spy.count, 0)

            typeAndEnter(field, "7.5")
            verify(!field.validationError)
            compare(field.fact.value, 7.5)
            compare(spy.count, 1)
        }

        function test_inputByType_data() {
            return [
                { tag: "string takes letters", metaData: { type: "string" }, raw: "", typed: "ab1c", expected: "ab1c" },
                { tag: "number drops letters", metaData: { type: "int32" }, raw: 0, typed: "a1b2", expected: 12 },
                { tag: "negative double", metaData: { type: "double", decimalPlaces: 2 }, raw: 0, typed: "-2.5", expected: -2.5 },
            ]
        }

        function test_inputByType(data) {
            const field = makeField(data.metaData, data.raw)
            typeAndEnter(field, data.typed)
            compare(field.fact.value, data.expected)
        }

        function test_maximumLength_data() {
            return [
                { tag: "string without a limit", metaData: { type: "string" }, expected: 32767 },
                { tag: "string with a limit", metaData: { type: "string", maxStringLength: 8 }, expected: 8 },
            ]
        }

        function test_maximumLength(data) {
            const field = makeField(data.metaData, "")
            const longText = "x".repeat(40000)
            field.text = longText
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Delete)
            field.insert(0, longText)
            compare(field.text.length, data.expected)
        }
    }
}
