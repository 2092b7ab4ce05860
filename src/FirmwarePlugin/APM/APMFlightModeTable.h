#pragma once

#include "FirmwarePlugin/FirmwarePlugin.h"

#include <initializer_list>

// One row of an ArduPilot vehicle kind's mode table; the name is the English
// source text, translated in the plug-in's class context.
struct APMFlightModeRow
{
    uint32_t customMode;
    const char *name;
    bool canBeSet = true;
};

// Helpers the four ArduPilot vehicle kinds share for their mode tables.
namespace APMFlightModeTable {

// The mode list of a table, names translated in `context`.
FlightModeList build(const char *context, std::initializer_list<APMFlightModeRow> rows, bool fixedWing);

// The name the plug-in's current mode map gives `customMode`; when a reported
// mode list dropped it, the translated name of the table's row.
QString modeName(const QMap<uint32_t, QString> &modeMap, const FlightModeList &table, uint32_t customMode);

// The custom mode of a generic ArduPilot mode code (3 mission, 4 guided, 6 return,
// 21 smart return) from a table of pairs; -1 (as unsigned) for any other code.
uint32_t customModeForGenericMode(std::initializer_list<std::pair<uint32_t, uint32_t>> pairs, uint32_t code);

} // namespace APMFlightModeTable
