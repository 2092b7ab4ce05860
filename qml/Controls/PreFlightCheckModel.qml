import QtQml
import QtQml.Models

// The groups of a checklist. With `enforceOrder` only the first group is
// enabled at the start and each passed group opens the next.
ObjectModel {
    id: root

    property bool enforceOrder: true

    function reset() {
        for (let i = 0; i < count; i++) {
            const group = get(i)
            group.reset()
            group.enabled = !enforceOrder || i === 0
            group.expanded = i === 0
        }
    }

    function isPassed() {
        for (let i = 0; i < count; i++) {
            if (!get(i).passed) {
                return false
            }
        }
        return true
    }

    function _groupPassedChanged(group) {
        if (!enforceOrder || !group.passed) {
            return
        }
        for (let i = 0; i < count - 1; i++) {
            if (get(i) === group) {
                get(i + 1).enabled = true
                get(i + 1).expanded = true
            }
        }
    }

    Component.onCompleted: {
        for (let i = 0; i < count; i++) {
            const group = get(i)
            group.passedChanged.connect(() => root._groupPassedChanged(group))
        }
        reset()
    }
}
