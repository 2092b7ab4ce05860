import QtQuick
import QtTest

import Orbisk
import Orbisk.AppSettings
import Orbisk.Controls

Item {
    id: root
    width: 1000
    height: 800

    Component { id: paletteTestComponent; QmlTest { anchors.fill: parent } }
    Component { id: debugComponent; DebugWindow { anchors.fill: parent } }
    Component { id: linkStatusComponent; MavlinkLinkStatus { } }

    OBKPalette { id: enabledPalette; colorGroupEnabled: true }
    OBKPalette { id: disabledPalette; colorGroupEnabled: false }

    TestCase {
        name: "PaletteTest"
        when: windowShown

        property var page: null
        property string original: ""

        function init() {
            page = createTemporaryObject(paletteTestComponent, root)
            original = page.exportText("json")
        }

        function cleanup() {
            // Palette colours are shared by the whole program.
            page.importJson(original)
            enabledPalette.globalTheme = OBKPalette.Light
        }

        function test_jsonHoldsEveryColourOfBothThemes() {
            const palette = JSON.parse(page.exportText("json"))
            compare(Object.keys(palette).sort(), ["dark", "light"])
            compare(Object.keys(palette.light.enabled).length, enabledPalette.colors.length)
            compare(palette.light.enabled.text, String(enabledPalette.text))
            compare(palette.light.disabled.text, String(disabledPalette.text))
            // Transparency is kept, unlike in the palette's own colour texts.
            compare(palette.dark.enabled.windowTransparent, "#cc222222")
            // Reading the other theme leaves the chosen one in place.
            compare(enabledPalette.globalTheme, OBKPalette.Light)
        }

        function test_textForms_data() {
            return [
                { tag: "table line", form: "obk",
                  line: "DECLARE_OBK_COLOR(windowTransparent, \"#ccffffff\", \"#ccffffff\", \"#cc222222\", \"#cc222222\")" },
                { tag: "plug-in branch", form: "plugin",
                  line: "    colorInfo[OBKPalette::Dark][OBKPalette::ColorGroupEnabled] = QColor(\"#cc222222\");" }
            ]
        }

        function test_textForms(data) {
            const lines = page.exportText(data.form).split("\n")
            verify(lines.indexOf(data.line) !== -1, data.line)
            if (data.form === "obk") {
                compare(lines.length, enabledPalette.colors.length)
            } else {
                compare(lines[0], "if (colorName == QStringLiteral(\"" + enabledPalette.colors[0] + "\")) {")
                compare(lines[lines.length - 1], "}")
            }
        }

        function test_importWritesEveryThemeAndGroup() {
            const palette = JSON.parse(original)
            palette.light.enabled.text = "#123456"
            palette.dark.disabled.text = "#80abcdef"
            palette.dark.enabled.window = "not a colour"
            verify(page.importJson(JSON.stringify(palette)))
            compare(String(enabledPalette.text), "#123456")
            enabledPalette.globalTheme = OBKPalette.Dark
            compare(String(disabledPalette.text), "#80abcdef")
            compare(String(enabledPalette.window), JSON.parse(original).dark.enabled.window)
            verify(!page.importJson("{ not json"))
        }

        function test_colourField_data() {
            return [
                { tag: "six digits", text: "#00ff00", result: "#00ff00" },
                { tag: "with alpha", text: "#4000ff00", result: "#4000ff00" },
                { tag: "not a colour", text: "green", result: "" },
                { tag: "too short", text: "#0f0", result: "" }
            ]
        }

        function test_colourField(data) {
            const field = findChild(page, "paletteTest_enabled_text")
            verify(field)
            const before = String(enabledPalette.text)
            field.text = data.text
            field.editingFinished()
            const expected = data.result !== "" ? data.result : before
            compare(String(enabledPalette.text), expected)
            compare(field.text, expected)
        }
    }

    TestCase {
        name: "DebugWindow"
        when: windowShown

        function test_samplesAndMeasures() {
            const page = createTemporaryObject(debugComponent, root)
            compare(findChild(page, "debugWindow_sample0").text, "Font Point Size 10")
            compare(findChild(page, "debugWindow_sample1").font.pointSize, 10.5)
            compare(findChild(page, "debugWindow_sample14").text, "Font Point Size 17")
            verify(!findChild(page, "debugWindow_sample15"))
            // Pixel density with four decimals.
            compare(findChild(page, "debugWindow_0_7").text, "Pixel Density:")
            verify(/^\d+\.\d{4}$/.test(findChild(page, "debugWindow_1_7").text))
        }
    }

    TestCase {
        name: "MavlinkLinkStatus"
        when: windowShown

        function test_withoutVehicle() {
            const block = createTemporaryObject(linkStatusComponent, root)
            for (const key of ["sent", "received", "lost", "lossRate", "signing"]) {
                const value = findChild(block, "linkStatus_" + key)
                compare(value.text, "Not Connected", key)
                verify(value.visible, key)
            }
            verify(!findChild(block, "linkStatus_signingKey").visible)
            verify(!findChild(block, "linkStatus_signingStreams").visible)
        }
    }
}
