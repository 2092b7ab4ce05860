import QtQuick

import Orbisk
import Orbisk.Controls

// A collapsible group of checks; the buttons declared inside report to it.
Column {
    id: root

    property string name
    property bool passed: false
    property bool failed: false
    property alias expanded: _header.checked

    spacing: ScreenTools.defaultFontPixelHeight / 2
    enabled: _header.checked

    function reset() {
        for (const button of _buttons()) {
            button.reset()
        }
        _updateState()
    }

    function _buttons() {
        const buttons = []
        for (let i = 0; i < children.length; i++) {
            const child = children[i]
            if (child !== _header && typeof child.telemetryFailure === "boolean") {
                buttons.push(child)
            }
        }
        return buttons
    }

    // Passed when every check passes; failed when the first check that does not pass has failed.
    function _updateState() {
        let allPassed = true
        let firstOpenFailed = false
        for (const button of _buttons()) {
            if (!button.passed) {
                if (allPassed) {
                    firstOpenFailed = button.failed
                }
                allPassed = false
            }
        }
        passed = allPassed
        failed = firstOpenFailed
    }

    OBKPalette { id: _palette }

    SectionHeader {
        id: _header
        width: parent.width
        text: root.name + (root.passed ? qsTr(" (passed)") : "")
        color: root.failed ? _palette.statusFailedText : (root.passed ? _palette.statusPassedText : _palette.statusPendingText)
    }
}
