#include "ArmingCheckCollector.h"

#include "ParsedEvent.h"

#include <utility>

namespace events {

ArmingCheckCollector::Kind ArmingCheckCollector::_kindOf(const parser::ParsedEvent &event)
{
    const bool arming = event.group() == "arming_check";
    const bool health = event.group() == "health";
    if (!arming && !health) {
        return Kind::None;
    }
    if (event.type() == "summary") {
        return arming ? Kind::ArmingSummary : Kind::HealthSummary;
    }
    return event.type().empty() ? Kind::Check : Kind::None;
}

bool ArmingCheckCollector::handleEvent(const parser::ParsedEvent &event)
{
    const Kind kind = _kindOf(event);
    if (kind == Kind::None) {
        return false;
    }
    // A burst is only whole from its arming-check summary on: a check or a health summary met
    // while a summary is awaited belongs to a burst whose start (or some of whose checks) went
    // missing, and completing it would present a partial report as valid.
    const bool inTurn = kind == Kind::ArmingSummary || _expected == Expected::Check;
    if (!inTurn) {
        _expected = Expected::Summary;
        return false;
    }
    switch (kind) {
    case Kind::ArmingSummary: _takeArmingSummary(event); return false;
    case Kind::Check: {
        CheckEntry entry;
        entry.isHealth = event.group() == "health";
        entry.message = event.message();
        entry.description = event.description();
        entry.affectedModeGroups = uint64_t(event.argumentValue(0));
        entry.healthComponentIndex = uint8_t(event.argumentValue(1));
        entry.logLevels = event.logLevels();
        _resultsByReport[_currentReportId].checks.push_back(std::move(entry));
        return false;
    }
    case Kind::HealthSummary: return _takeHealthSummary(event);
    case Kind::None: break;
    }
    return false;
}

void ArmingCheckCollector::_takeArmingSummary(const parser::ParsedEvent &event)
{
    _expected = Expected::Summary;
    if (event.numArguments() < 5 || !event.argumentSpec(1).enumSpec || !event.argumentSpec(3).enumSpec) {
        return;
    }
    _currentReportId = int(event.argumentValue(0));
    CheckResults &report = _resultsByReport[_currentReportId] = CheckResults();

    const uint64_t armingErrors = uint64_t(event.argumentValue(1));
    const uint64_t armingWarnings = uint64_t(event.argumentValue(2));
    const uint64_t canArm = uint64_t(event.argumentValue(3));
    const uint64_t canRun = uint64_t(event.argumentValue(4));

    for (const auto &[value, entry] : event.argumentSpec(3).enumSpec->entries) {
        size_t group = 0;
        for (uint64_t v = value; v > 1; v >>= 1) {
            ++group;
        }
        if (report.modeGroups.size() <= group) {
            report.modeGroups.resize(group + 1);
        }
        report.modeGroups[group] = ModeGroupState{entry.name, (canArm & value) != 0, (canRun & value) != 0};
    }
    for (const auto &[value, entry] : event.argumentSpec(1).enumSpec->entries) {
        if (report.healthComponents.count(entry.name)) {
            continue;
        }
        HealthComponentState state;
        state.name = entry.name;
        state.label = entry.description;
        state.bit = value;
        state.armingCheck.error = (armingErrors & value) != 0;
        state.armingCheck.warning = (armingWarnings & value) != 0;
        report.healthComponents.emplace(entry.name, std::move(state));
    }
    _expected = Expected::Check;
}

bool ArmingCheckCollector::_takeHealthSummary(const parser::ParsedEvent &event)
{
    _expected = Expected::Summary;
    if (event.numArguments() < 4 || int(event.argumentValue(0)) != _currentReportId) {
        return false;
    }
    const uint64_t present = uint64_t(event.argumentValue(1));
    const uint64_t errors = uint64_t(event.argumentValue(2));
    const uint64_t warnings = uint64_t(event.argumentValue(3));
    for (auto &[name, component] : _resultsByReport[_currentReportId].healthComponents) {
        component.health.isPresent = (present & component.bit) != 0;
        component.health.error = (errors & component.bit) != 0;
        component.health.warning = (warnings & component.bit) != 0;
    }
    _rebuildResults();
    return true;
}

void ArmingCheckCollector::_rebuildResults()
{
    CheckResults merged;
    for (const auto &[id, report] : _resultsByReport) {
        if (merged.modeGroups.empty()) {
            merged.modeGroups = report.modeGroups;
        } else if (merged.modeGroups.size() == report.modeGroups.size()) {
            for (size_t i = 0; i < merged.modeGroups.size(); ++i) {
                merged.modeGroups[i].canArm = merged.modeGroups[i].canArm && report.modeGroups[i].canArm;
                merged.modeGroups[i].canRun = merged.modeGroups[i].canRun && report.modeGroups[i].canRun;
            }
        }
        if (merged.healthComponents.empty()) {
            merged.healthComponents = report.healthComponents;
        } else {
            for (const auto &[name, component] : report.healthComponents) {
                const auto found = merged.healthComponents.find(name);
                if (found == merged.healthComponents.end()) {
                    merged.healthComponents.emplace(name, component);
                    continue;
                }
                HealthComponentState &target = found->second;
                target.health.isPresent = target.health.isPresent || component.health.isPresent;
                target.health.error = target.health.error || component.health.error;
                target.health.warning = target.health.warning || component.health.warning;
                target.armingCheck.error = target.armingCheck.error || component.armingCheck.error;
                target.armingCheck.warning = target.armingCheck.warning || component.armingCheck.warning;
                target.bit = 0;
            }
        }
        merged.checks.insert(merged.checks.end(), report.checks.begin(), report.checks.end());
    }
    _results = std::move(merged);
}

std::vector<CheckEntry> ArmingCheckCollector::checksForModeGroup(int group) const
{
    std::vector<CheckEntry> checks;
    const uint64_t mask = uint64_t(1) << (unsigned(group) % 64);
    for (const CheckEntry &check : _results.checks) {
        if (check.affectedModeGroups & mask) {
            checks.push_back(check);
        }
    }
    return checks;
}

} // namespace events
