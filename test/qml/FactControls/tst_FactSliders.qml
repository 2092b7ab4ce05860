import QtQuick
import QtTest

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

Item {
    id: root
    width: 800
    height: 600

    Component { id: textFieldSliderComponent; FactTextFieldSlider { width: 400 } }
    Component { id: slider2Component; Item { width: 700; height: 200; property alias control: _c; FactTextFieldSlider2 { id: _c } } }
    Component { id: incrementerComponent; LabelledFactIncrementer { } }

    TestCase {
        name: "FactSliders"
        when: windowShown

        function test_textFieldSliderClampsSliderNotText() {
            const fact = testFacts.make({ type: "double", userMin: 1, userMax: 30, decimalPlaces: 0 }, 45)
            const control = createTemporaryObject(textFieldSliderComponent, root, { fact: fact, label: "Speed" })
            const slider = findChild(control, "factSlider")
            verify(slider)
            compare(slider.from, 1)
            compare(slider.to, 30)
            compare(slider.value, 30)
            compare(control.textField.text, "45")

            fact.value = 12
            compare(slider.value, 12)
        }

        function test_textFieldSliderRange_data() {
            return [
                { tag: "explicit ends win", props: { sliderMin: 5, sliderMax: 6 }, from: 5, to: 6 },
                { tag: "no user range, no slider", props: {}, from: undefined },
                { tag: "min/max when allowed", props: { allowUsingMinMax: true }, from: -10, to: 10 },
            ]
        }

        function test_textFieldSliderRange(data) {
            const fact = testFacts.make({ type: "double", min: -10, max: 10 }, 0)
            const props = Object.assign({ fact: fact, warnOnUserMinMaxInvalid: false }, data.props)
            const control = createTemporaryObject(textFieldSliderComponent, root, props)
            const slider = findChild(control, "factSlider")
            if (data.from === undefined) {
                verify(!slider)
                return
            }
            compare(slider.from, data.from)
            compare(slider.to, data.to)
        }

        function test_textFieldSliderEnableCheckbox() {
            const fact = testFacts.make({ type: "double", userMin: 0, userMax: 10 }, 3)
            const control = createTemporaryObject(textFieldSliderComponent, root,
                                                  { fact: fact, label: "Limit", showEnableCheckbox: true })
            verify(!control.textField.enabled)
            mouseClick(findChild(control, "enableCheckBox"))
            verify(control.textField.enabled)
        }

        function test_slider2StepsByFiftiethOfRange() {
            const fact = testFacts.make({ type: "double", min: 0, max: 100 }, 10)
            const holder = createTemporaryObject(slider2Component, root)
            holder.control.fact = fact
            const slider = findChild(holder.control, "factSlider")
            compare(slider.stepSize, 2)
            tryCompare(slider, "value", 10)

            mouseClick(findChild(holder.control, "incrementButton"))
            compare(fact.value, 12)
            compare(slider.value, 12)
            mouseClick(findChild(holder.control, "decrementButton"))
            mouseClick(findChild(holder.control, "decrementButton"))
            compare(fact.value, 8)

            fact.value = 99
            mouseClick(findChild(holder.control, "incrementButton"))
            compare(fact.value, 100)
        }

        function test_incrementerTestsOnlyBeforeTheStep() {
            const fact = testFacts.make({ type: "int32", min: 0, max: 20 }, 2)
            const control = createTemporaryObject(incrementerComponent, root, { fact: fact, step: 5 })
            const minus = findChild(control, "decrementButton")
            const plus = findChild(control, "incrementButton")

            mouseClick(minus)
            compare(fact.value, -3)
            mouseClick(minus)
            compare(fact.value, -3)

            fact.value = 18
            mouseClick(plus)
            compare(fact.value, 23)
            mouseClick(plus)
            compare(fact.value, 23)
        }
    }
}
