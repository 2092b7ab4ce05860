#pragma once

#include "EventDefinitions.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace events::parser {

class ParsedEvent;

// Reads a component's event metadata file into definitions that only accumulate: a second load
// adds what is new and never replaces a known enumeration, event or mode group.
class MetadataParser
{
public:
    using ModeGroups = std::map<int, std::set<uint32_t>>;

    MetadataParser();
    ~MetadataParser();
    MetadataParser(const MetadataParser &) = delete;
    MetadataParser &operator=(const MetadataParser &) = delete;

    // False when the file cannot be read, is no JSON, or its contents fail parseJson.
    bool loadFile(const std::string &path);
    // False on a missing or too low version and on any malformed part; what was read before the
    // failure stays.
    bool parseJson(const nlohmann::json &root);

    // Values refused since the last call (numbers out of range, texts too long), each naming its
    // file and key; the rest of their file loads. At most kMaxWarnings are kept, then one line
    // saying more were dropped.
    std::vector<std::string> takeWarnings();
    static constexpr size_t kMaxWarnings = 50;
    // An event whose message or description is longer is refused: the longest of PX4's run to
    // some hundred bytes, and every event shown costs a render of its texts.
    static constexpr size_t kMaxTextBytes = 4096;

    bool hasDefinitions() const { return !_eventSpecs.empty(); }
    // Null when no definition has the event's id.
    std::unique_ptr<ParsedEvent> parseEvent(const RawEvent &event) const;

    // Only "dev" and "normal" are profiles; anything else is ignored.
    void selectProfile(const std::string &profile);
    const std::string &profile() const { return _profile; }
    Formatters &formatters() { return _formatters; }
    const Formatters &formatters() const { return _formatters; }

    // `reference` is "namespace::name" or a plain name within `eventNamespace`.
    const EnumSpec *findEnum(const std::string &eventNamespace, const std::string &reference) const;
    const ModeGroups &modeGroupsOf(uint8_t componentId) const;
    const std::set<std::string> &protocolsOf(uint8_t componentId) const;
    const EventSpec *eventSpec(uint32_t id) const;

private:
    void _readEnums(const std::string &eventNamespace, const nlohmann::json &enums);
    void _readEvents(uint8_t componentId, const std::string &eventNamespace, const std::string &keyPath,
                     const nlohmann::json &groups);
    void _readModeGroups(uint8_t componentId, const std::string &keyPath, const nlohmann::json &modeGroups);
    void _refuse(const std::string &key, const std::string &what, const nlohmann::json &value);
    void _warn(const std::string &key, const std::string &text);

    std::map<std::string, std::unique_ptr<EnumSpec>> _enumSpecs;
    std::map<uint32_t, std::unique_ptr<EventSpec>> _eventSpecs;
    std::string _profile = "dev";
    Formatters _formatters;
    std::map<uint8_t, std::set<std::string>> _protocols;
    std::map<uint8_t, ModeGroups> _modeGroupsByComponent;
    std::string _source;
    std::vector<std::string> _warnings;
};

} // namespace events::parser
