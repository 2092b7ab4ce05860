#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace events {

namespace parser {
class ParsedEvent;
}

struct ModeGroupState
{
    std::string name;
    bool canArm = false;
    bool canRun = false;
};

struct HealthComponentState
{
    std::string name;
    std::string label;
    uint64_t bit = 0;
    struct
    {
        bool isPresent = false;
        bool error = false;
        bool warning = false;
    } health;
    struct
    {
        bool error = false;
        bool warning = false;
    } armingCheck;
};

struct CheckEntry
{
    bool isHealth = false;
    std::string message;
    std::string description;
    uint64_t affectedModeGroups = 0;
    uint8_t healthComponentIndex = 0;
    uint8_t logLevels = 0;
};

struct CheckResults
{
    std::vector<ModeGroupState> modeGroups;
    std::map<std::string, HealthComponentState> healthComponents;
    std::vector<CheckEntry> checks;
};

// Collects the bursts of health and arming-check events of one component (arming-check summary,
// one event per failed check, health summary) into reports, and keeps their merged result.
class ArmingCheckCollector
{
public:
    // True when the event completed a report and results() was rebuilt.
    bool handleEvent(const parser::ParsedEvent &event);
    // Waits for the next arming-check summary (events were lost).
    void restart() { _expected = Expected::Summary; }
    const CheckResults &results() const { return _results; }
    std::vector<CheckEntry> checksForModeGroup(int group) const;

private:
    enum class Expected { Summary, Check };
    enum class Kind { None, ArmingSummary, HealthSummary, Check };

    static Kind _kindOf(const parser::ParsedEvent &event);
    void _takeArmingSummary(const parser::ParsedEvent &event);
    bool _takeHealthSummary(const parser::ParsedEvent &event);
    void _rebuildResults();

    CheckResults _results;
    Expected _expected = Expected::Summary;
    int _currentReportId = 0;
    std::map<int, CheckResults> _resultsByReport;
};

} // namespace events
