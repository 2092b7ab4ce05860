import QtQml

// The compass and sensor parameters the sensors page and its tile read. `controller` is the page's
// panel controller.
QtObject {
    id: root

    property var controller: null

    function fact(name) {
        return controller && controller.parameterExists(-1, name) ? controller.getParameterFact(-1, name, false) : null
    }

    readonly property var compassPrioFacts: [fact("COMPASS_PRIO1_ID"), fact("COMPASS_PRIO2_ID"), fact("COMPASS_PRIO3_ID")]
    readonly property var primaryFact: fact("COMPASS_PRIMARY")
    readonly property var compasses: {
        const suffixes = [["", "", "_"], ["2", "2", "2_"], ["3", "3", "3_"]]
        const externalNames = ["COMPASS_EXTERNAL", "COMPASS_EXTERN2", "COMPASS_EXTERN3"]
        const list = []
        for (let i = 0; i < 3; i++) {
            const devId = fact("COMPASS_DEV_ID" + suffixes[i][0])
            const use = fact("COMPASS_USE" + suffixes[i][1])
            const ofs = "COMPASS_OFS" + (i === 0 ? "" : String(i + 1)) + "_"
            list.push({
                index: i,
                devIdFact: devId,
                useFact: use,
                externalFact: fact(externalNames[i]),
                orientFact: fact("COMPASS_ORIENT" + suffixes[i][1]),
                offsetFacts: [fact(ofs + "X"), fact(ofs + "Y"), fact(ofs + "Z")]
            })
        }
        return list
    }

    function available(compass) {
        return !!compass.devIdFact && compass.devIdFact.rawValue > 0
    }
    function used(compass) {
        return !compass.useFact || !!compass.useFact.rawValue
    }
    function calibrated(compass) {
        if (!available(compass)) {
            return false
        }
        for (const offset of compass.offsetFacts) {
            if (!offset || offset.rawValue === 0) {
                return false
            }
        }
        return true
    }
    // 0 for "Priority 1" .. 2, 3 when the compass is in no priority slot.
    function priority(compass) {
        if (!available(compass)) {
            return 3
        }
        for (let k = 0; k < 3; k++) {
            if (compassPrioFacts[k] && compassPrioFacts[k].rawValue === compass.devIdFact.rawValue) {
                return k
            }
        }
        return 3
    }

    readonly property var imuIdFacts: [fact("INS_ACC_ID"), fact("INS_ACC2_ID"), fact("INS_ACC3_ID")].filter(f => !!f)
    readonly property var baroIdFacts: [fact("BARO1_DEVID"), fact("BARO2_DEVID"), fact("BARO3_DEVID")].filter(f => !!f)
}
