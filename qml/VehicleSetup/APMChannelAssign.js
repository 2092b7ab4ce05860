.pragma library

// Which output or RC channel holds a function or option, and moving it to another channel.
// A channel's parameter is prefix + n + suffix ("SERVO9_FUNCTION", "RC7_OPTION").

function _fact(controller, prefix, n, suffix) {
    const name = prefix + n + suffix
    return controller.parameterExists(-1, name) ? controller.getParameterFact(-1, name, false) : null
}

// The channels from first to last whose parameter exists.
function channels(controller, prefix, suffix, first, last) {
    const list = []
    for (let n = first; n <= last; n++) {
        if (_fact(controller, prefix, n, suffix)) {
            list.push(n)
        }
    }
    return list
}

// The first channel whose parameter holds value, or 0.
function holding(controller, prefix, suffix, first, last, value) {
    for (let n = first; n <= last; n++) {
        const fact = _fact(controller, prefix, n, suffix)
        if (fact && fact.rawValue === value) {
            return n
        }
    }
    return 0
}

// Resets to 0 every channel that holds value.
function clearAll(controller, prefix, suffix, first, last, value) {
    for (let n = first; n <= last; n++) {
        const fact = _fact(controller, prefix, n, suffix)
        if (fact && fact.rawValue === value) {
            fact.rawValue = 0
        }
    }
}

// Writes value to channel n (0 writes nothing).
function assign(controller, prefix, suffix, n, value) {
    const fact = n > 0 ? _fact(controller, prefix, n, suffix) : null
    if (fact) {
        fact.rawValue = value
    }
}
