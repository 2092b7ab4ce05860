import QtQuick
import QtTest

import Orbisk
import Orbisk.Controls

Item {
    id: root
    width: 400
    height: 400

    OBKPalette { id: palette }
    Component { id: barComponent; VerticalStatusBar { } }

    TestCase {
        name: "VerticalStatusBar"
        when: windowShown

        function test_fill_data() {
            return [
                { tag: "past the upper threshold", value: 0.9, maxValue: 1, fraction: 0.9, color: "colorRed" },
                { tag: "between the thresholds", value: 0.6, maxValue: 1, fraction: 0.6, color: "colorYellow" },
                { tag: "below both", value: 0.2, maxValue: 1, fraction: 0.2, color: "colorGreen" },
                { tag: "over the maximum is full", value: 3, maxValue: 2, fraction: 1, color: "colorRed" },
                { tag: "negative is empty", value: -1, maxValue: 1, fraction: 0, color: "colorGreen" },
                { tag: "no maximum is empty", value: 0.9, maxValue: 0, fraction: 0, color: "colorRed" },
                { tag: "not a number is empty", value: NaN, maxValue: 1, fraction: 0, color: "colorGreen" },
            ]
        }

        function test_fill(data) {
            const bar = createTemporaryObject(barComponent, root,
                                              { value: data.value, maxValue: data.maxValue, threshold1: 0.5, threshold2: 0.8 })
            compare(bar.fraction, data.fraction)
            const fill = findChild(bar, "statusBarFill")
            const frame = findChild(bar, "statusBarFrame")
            fuzzyCompare(fill.height, (frame.height - 2 * frame.border.width) * data.fraction, 0.01)
            compare(Qt.colorEqual(fill.color, palette[data.color]), true)
        }
    }
}
