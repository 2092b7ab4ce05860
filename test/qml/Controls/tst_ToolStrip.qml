import QtQuick
import QtTest

import Orbisk
import Orbisk.Controls

Item {
    id: root
    width: 600
    height: 400

    Component { id: actionComponent; ToolStripAction { } }
    Component { id: panelContent; Rectangle { width: 120; height: 200 } }
    Component { id: otherContent; Rectangle { width: 10; height: 10 } }

    Component {
        id: eightActions
        ToolStripActionList {
            model: [
                ToolStripAction { text: "a1" }, ToolStripAction { text: "a2" }, ToolStripAction { text: "a3" },
                ToolStripAction { text: "a4" }, ToolStripAction { text: "a5" }, ToolStripAction { text: "a6" },
                ToolStripAction { text: "a7" }, ToolStripAction { text: "a8" }
            ]
        }
    }

    Component {
        id: stripComponent
        Item {
            anchors.fill: parent
            property alias strip: _strip
            property alias plain: _plain
            property alias panelAction: _panelAction
            property alias toggle: _toggle

            ToolStrip {
                id: _strip
                x: 10
                y: 20
                model: ToolStripActionList {
                    model: [
                        ToolStripAction { id: _plain; text: "Plain" },
                        ToolStripAction { id: _toggle; text: "Toggle"; checkable: true },
                        ToolStripAction { id: _panelAction; text: "Panel"; dropPanelComponent: panelContent }
                    ]
                }
            }
        }
    }

    Component {
        id: wordsComponent
        ToolStrip {
            model: ToolStripActionList {
                model: [
                    ToolStripAction { text: "Checklist"; iconSource: "/res/checklist.svg" },
                    ToolStripAction { text: "Altitude"; iconSource: "/res/altitude.svg" },
                    ToolStripAction { text: "Cancel ROI" }
                ]
            }
        }
    }

    Component {
        id: hiddenComponent
        ToolStrip {
            property alias first: _first
            model: ToolStripActionList {
                model: [
                    ToolStripAction { id: _first; text: "Takeoff"; visible: false },
                    ToolStripAction { text: "Land"; visible: false }
                ]
            }
        }
    }

    Component { id: spyComponent; SignalSpy { } }

    // The labels under `item` that show `text`.
    function labelsOf(item, text, found) {
        for (let i = 0; i < item.children.length; i++) {
            const child = item.children[i]
            if (child.text === text && child.contentWidth !== undefined && child.lineCount !== undefined) {
                found.push(child)
            }
            labelsOf(child, text, found)
        }
        return found
    }

    TestCase {
        name: "ToolStrip"
        when: windowShown

        function spyOn(target, signalName) {
            return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
        }

        function test_actionDefaults() {
            const action = createTemporaryObject(actionComponent, root)
            verify(action.enabled)
            verify(action.visible)
            verify(!action.checked)
            verify(!action.checkable)
            compare(action.toolStripIndex, -1)
            compare(action.dropPanelComponent, null)
        }

        function test_actionSignals() {
            const action = createTemporaryObject(actionComponent, root)
            const textSpy = spyOn(action, "textChanged")
            action.text = "Takeoff"
            action.text = "Takeoff"
            compare(textSpy.count, 1)
            compare(textSpy.signalArguments[0][0], "Takeoff")

            const panelSpy = spyOn(action, "dropPanelComponentChanged")
            action.dropPanelComponent = panelContent
            action.dropPanelComponent = panelContent
            compare(panelSpy.count, 2)
        }

        function test_listKeepsDeclarationOrder() {
            const list = createTemporaryObject(eightActions, root)
            compare(list.model.length, 8)
            for (let i = 0; i < 8; i++) {
                compare(list.model[i].text, "a" + (i + 1))
            }
        }

        function test_clicks() {
            const page = createTemporaryObject(stripComponent, root)
            const triggeredSpy = spyOn(page.plain, "triggered")
            page.strip.simulateClick(0)
            compare(triggeredSpy.count, 1)

            page.strip.simulateClick(1)
            verify(page.toggle.checked)

            const droppedSpy = spyOn(page.strip, "dropped")
            page.strip.simulateClick(2)
            compare(droppedSpy.count, 1)
            compare(droppedSpy.signalArguments[0][0], 2)
            verify(page.panelAction.checked)
            verify(!page.toggle.checked)   // checking one button unchecks the others
            verify(page.strip._dropPanel.visible)

            page.strip._dropPanel.hide()
            verify(!page.panelAction.checked)
            verify(!page.strip._dropPanel.visible)
        }

        // Read at arm's length: the default size, and every word whole on one line inside its
        // button (the strip once cut "Checklist" at a fixed width).
        function test_labelsReadableAndWhole() {
            const strip = createTemporaryObject(wordsComponent, root)
            for (const text of ["Checklist", "Altitude", "Cancel ROI"]) {
                const labels = labelsOf(strip, text, [])
                compare(labels.length, 1, text)
                const label = labels[0]
                compare(label.font.pointSize, ScreenTools.defaultFontPointSize, text)
                verify(label.contentWidth <= label.width + 0.5, text + ": " + label.contentWidth + " > " + label.width)
                if (text.indexOf(" ") < 0) {
                    compare(label.lineCount, 1, text)
                }
            }
        }

        // No button to show: no strip of bare margins on the map (a submarine's Fly view drew one
        // as a stray line). It shows again, laid out, once an action does.
        function test_hiddenWhileNoButtonShows() {
            const strip = createTemporaryObject(hiddenComponent, root)
            verify(!strip.visible)
            strip.first.visible = true
            verify(strip.visible)
            tryVerify(() => strip.height > strip.width * 0.9, 2000, "height " + strip.height)
            strip.first.visible = false
            verify(!strip.visible)
        }

        function test_panelNearTheBottomMovesUp() {
            const page = createTemporaryObject(stripComponent, root)
            const panel = page.strip._dropPanel
            // The button's top edge 340 px down the strip, which sits at y 20 in a 400 px view.
            panel.show(Qt.point(page.strip.width, 340), panelContent, null)
            verify(panel.visible)
            const viewportBottom = root.height - page.strip.y
            compare(panel.y + panel.height, viewportBottom)
            verify(panel.height <= viewportBottom)
            compare(panel.y + panel._arrowPointY, 340 + panel.radius)
            compare(panel.x, page.strip.width + ScreenTools.defaultFontPixelWidth)

            // Near the top it starts at the strip's own top, never over what stands above the strip.
            panel.show(Qt.point(page.strip.width, -15), panelContent, null)
            compare(panel.y, 0)
            compare(panel.y + panel._arrowPointY, -15 + panel.radius)
            panel.hide()
        }
    }
}
