/*
 * Turns static mode rows into the list form the plug-ins use, and looks up mode names and numbers.
 * The functions hold no state: tables and maps come from the caller.
 */
#include "APMFlightModeTable.h"

#include <QtCore/QCoreApplication>

namespace APMFlightModeTable {

FlightModeList build(const char *context, std::initializer_list<APMFlightModeRow> rows, bool fixedWing)
{
    FlightModeList list;
    for (const APMFlightModeRow &row : rows) {
        FirmwareFlightMode mode;
        mode.modeName = QCoreApplication::translate(context, row.name);
        mode.standardMode = 0;
        mode.customMode = row.customMode;
        mode.canBeSet = row.canBeSet;
        mode.advanced = true;
        mode.fixedWing = fixedWing;
        mode.multiRotor = true;
        list.append(mode);
    }
    return list;
}

QString modeName(const QMap<uint32_t, QString> &modeMap, const FlightModeList &table, uint32_t customMode)
{
    const auto it = modeMap.constFind(customMode);
    if (it != modeMap.cend()) {
        return it.value();
    }
    // Reached only when the map lacks the number; a number in neither place gives a null string.
    for (const FirmwareFlightMode &mode : table) {
        if (mode.customMode == customMode) {
            return mode.modeName;
        }
    }
    return QString();
}

uint32_t customModeForGenericMode(std::initializer_list<std::pair<uint32_t, uint32_t>> pairs, uint32_t code)
{
    for (const auto &[generic, custom] : pairs) {
        if (generic == code) {
            return custom;
        }
    }
    // Zero can't mark a miss because it is a valid ArduPilot custom mode, so the result is
    // 4294967295, which callers must test for before using it.
    return static_cast<uint32_t>(-1);
}

} // namespace APMFlightModeTable
