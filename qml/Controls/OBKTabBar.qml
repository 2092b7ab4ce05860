import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A row of OBKTabButtons; hidden tabs are skipped, and with every tab hidden
// `currentIndex` is -1.
RowLayout {
    id: control

    property int currentIndex: 0

    property var _buttons: []
    // Every tab as wide as the widest: tabs sized by their own text stood at odd widths. Taken
    // from the children as they arrive, hidden tabs too, so that it is settled before the layout
    // first reads its items: set on every tab at once after that, the layout kept stale widths.
    readonly property real _tabWidth: {
        let widest = 0
        for (let i = 0; i < children.length; i++) {
            if (children[i].checkable !== undefined) {
                widest = Math.max(widest, children[i].implicitWidth)
            }
        }
        return widest
    }
    property bool _selecting: false
    property bool _completed: false

    spacing: 0

    onCurrentIndexChanged: _select()
    onChildrenChanged: {
        if (_completed) {
            _rebuild()
        }
    }
    onVisibleChanged: {
        if (visible) {
            currentIndex = 0
            _select()
        }
    }
    // Tabs are still arriving until then; choosing early would settle on -1.
    Component.onCompleted: {
        _completed = true
        _rebuild()
    }

    function _rebuild() {
        const buttons = []
        for (let i = 0; i < children.length; i++) {
            if (children[i].checkable !== undefined) {
                buttons.push(children[i])
            }
        }
        // The group's list is a QML list property, not a script array.
        const grouped = []
        for (let i = 0; i < _group.buttons.length; i++) {
            grouped.push(_group.buttons[i])
        }
        for (const button of grouped) {
            if (!buttons.includes(button)) {
                _group.removeButton(button)
                button.visibleChanged.disconnect(control._select)
            }
        }
        for (const button of buttons) {
            if (!grouped.includes(button)) {
                _group.addButton(button)
                button.visibleChanged.connect(control._select)
            }
        }
        _buttons = buttons
        _select()
    }

    // A hidden bar hides its tabs too; it picks again when it shows.
    function _select() {
        if (_selecting || !visible || !_completed) {
            return
        }
        _selecting = true
        let selected = -1
        if (currentIndex !== -1 && _buttons.length > 0) {
            const wanted = Math.max(0, Math.min(currentIndex, _buttons.length - 1))
            selected = _buttons[wanted].visible ? wanted : _buttons.findIndex((button) => button.visible)
        }
        if (selected === -1) {
            for (const button of _buttons) {
                button.checked = false
            }
        } else {
            _buttons[selected].checked = true
        }
        currentIndex = selected
        _selecting = false
    }

    // Whether the button at `index` draws its right separator: only between two unchecked visible tabs.
    function _showSeparator(button) {
        const index = _buttons.indexOf(button)
        if (index === -1 || !button.visible || button.checked) {
            return false
        }
        for (let i = index + 1; i < _buttons.length; i++) {
            if (_buttons[i].visible) {
                return !_buttons[i].checked
            }
        }
        return false
    }

    ButtonGroup {
        id: _group
        onCheckedButtonChanged: {
            if (!control._selecting && checkedButton) {
                control._selecting = true
                control.currentIndex = control._buttons.indexOf(checkedButton)
                control._selecting = false
            }
        }
    }
}
