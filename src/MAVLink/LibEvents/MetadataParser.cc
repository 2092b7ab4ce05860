/*
 * Reads JSON event metadata into tables of enumerations, events, protocols and mode groups, and
 * uses them to turn raw events into parsed ones. loadFile parses a file and hands the tree to
 * parseJson, which reads the enumerations first and then each component's events, protocols and
 * mode groups. Malformed structure is thrown as a JSON exception or FormatError and ends the load
 * with false, while a number out of range or an overlong text only leaves a warning and is
 * skipped. Entries go in with emplace, so the first definition read under a key wins.
 */
#include "MetadataParser.h"

#include "ParsedEvent.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <climits>
#include <cmath>
#include <fstream>
#include <optional>
#include <utility>

OBK_LOGGING_CATEGORY(LibEventsParserLog, "MAVLink.LibEvents.Parser")

namespace events::parser {

namespace {

// Keys and numbers of the format that are not JSON errors of their own.
struct FormatError
{
};

// Component ids, event numbers and entry values are unsigned decimal key texts.
uint64_t numberFromKey(const std::string &key)
{
    // The text must start with a digit, and reading stops at the first character that is none:
    // "12" and "12x" both give 12, while "" and "x1" throw.
    if (key.empty() || !std::isdigit(static_cast<unsigned char>(key.front()))) {
        throw FormatError{};
    }
    uint64_t value = 0;
    for (const char c : key) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            break;
        }
        value = value * 10 + uint64_t(c - '0');
    }
    return value;
}

std::string optionalString(const nlohmann::json &object, const char *key)
{
    // Only a missing key gives an empty text; a present value that is no string, null included,
    // throws and fails the load.
    return object.contains(key) ? object.at(key).get<std::string>() : std::string();
}

// A JSON number as an integer within [lowest, highest] (bounds well inside 2^53), floats truncated;
// none when it is no number or out of range, where converting it would be undefined.
std::optional<int64_t> integerWithin(const nlohmann::json &value, int64_t lowest, int64_t highest)
{
    // The library counts unsigned numbers as integers too, so this test must come first:
    // 18446744073709551615 read as int64_t would turn into -1.
    if (value.is_number_unsigned()) {
        const uint64_t number = value.get<uint64_t>();
        return number <= uint64_t(highest) && int64_t(number) >= lowest ? std::optional<int64_t>(int64_t(number))
                                                                          : std::nullopt;
    }
    if (value.is_number_integer()) {
        const int64_t number = value.get<int64_t>();
        return number >= lowest && number <= highest ? std::optional<int64_t>(number) : std::nullopt;
    }
    if (value.is_number_float()) {
        // Truncation comes before the range check, so with a lowest value of 1, 1.7 passes as 1
        // and 0.9 becomes 0 and is refused.
        const double number = std::trunc(value.get<double>());
        if (!std::isfinite(number) || number < double(lowest) || number > double(highest)) {
            return std::nullopt;
        }
        return int64_t(number);
    }
    return std::nullopt;
}

// Booleans count as 0 and 1; none for a number outside uint32. Any other JSON type throws.
std::optional<uint32_t> modeNumber(const nlohmann::json &value)
{
    // The library does not class booleans as numbers, so they must be handled before the check
    // below.
    if (value.is_boolean()) {
        return value.get<bool>() ? 1u : 0u;
    }
    // The conversion is called only for the type error it throws on a string, null, array or
    // object; this fails the load, whereas a number out of range merely yields none.
    if (!value.is_number()) {
        (void) value.get<uint32_t>();
    }
    const std::optional<int64_t> number = integerWithin(value, 0, UINT32_MAX);
    return number ? std::optional<uint32_t>(uint32_t(*number)) : std::nullopt;
}

// Returned by reference for components without an entry, so these empty values must not be
// temporaries.
const std::set<std::string> kNoProtocols;
const MetadataParser::ModeGroups kNoModeGroups;

} // namespace

MetadataParser::MetadataParser() = default;
MetadataParser::~MetadataParser() = default;

bool MetadataParser::loadFile(const std::string &path)
{
    std::ifstream stream(path);
    if (!stream) {
        return false;
    }
    // Prefixes the warnings of this load. It is cleared afterwards so that a later direct call of
    // parseJson does not name this file.
    _source = path;
    bool loaded = false;
    try {
        loaded = parseJson(nlohmann::json::parse(stream));
    } catch (const nlohmann::json::exception &) {
        loaded = false;
    }
    _source.clear();
    return loaded;
}

std::vector<std::string> MetadataParser::takeWarnings()
{
    // Emptying the list also makes room for another kMaxWarnings entries.
    return std::exchange(_warnings, {});
}

void MetadataParser::_refuse(const std::string &key, const std::string &what, const nlohmann::json &value)
{
    // Exactly kMaxWarnings still passes, so that _warn can add its closing line; beyond that, the
    // cost of dumping the value is saved.
    if (_warnings.size() <= kMaxWarnings) {
        _warn(key, what + " " + value.dump() + " out of range, refused");
    }
}

void MetadataParser::_warn(const std::string &key, const std::string &text)
{
    // Sizes 0 to 49 take a normal entry, 50 takes the closing line, and at 51 further warnings are
    // dropped.
    if (_warnings.size() > kMaxWarnings) {
        return;
    }
    if (_warnings.size() == kMaxWarnings) {
        _warnings.push_back("further refused values not listed");
        return;
    }
    const std::string source = _source.empty() ? std::string() : _source + ": ";
    _warnings.push_back(source + key + ": " + text);
}

bool MetadataParser::parseJson(const nlohmann::json &root)
{
    try {
        if (!root.is_object() || !root.contains("version")) {
            return false;
        }
        if (!root.at("version").is_number()) {
            (void) root.at("version").get<int64_t>();
        }
        // Any version from 1 up to INT32_MAX is accepted; the number does not change how the rest
        // is read.
        if (!integerWithin(root.at("version"), 1, INT32_MAX)) {
            return false;
        }
        // A file with a version but no components is valid and adds nothing.
        if (!root.contains("components")) {
            return true;
        }
        // Every enumeration of the file is read before the first event, so that an argument may
        // name an enumeration of any component.
        const nlohmann::json &components = root.at("components");
        // Component keys are not converted in this pass, so a bad key fails the load only in the
        // next one, after the enumerations have been stored.
        for (const auto &[key, component] : components.items()) {
            if (component.contains("namespace") && component.contains("enums")) {
                _readEnums(component.at("namespace").get<std::string>(), component.at("enums"));
            }
        }
        for (const auto &[key, component] : components.items()) {
            // A component without a namespace is skipped before its key is checked, so it cannot
            // fail the load here.
            if (!component.contains("namespace")) {
                continue;
            }
            const uint8_t componentId = uint8_t(numberFromKey(key));
            const std::string eventNamespace = component.at("namespace").get<std::string>();
            if (component.contains("event_groups")) {
                _readEvents(componentId, eventNamespace, "components/" + key + "/event_groups/",
                            component.at("event_groups"));
            }
            if (component.contains("supported_protocols")) {
                // Protocols of repeated loads merge into one set, where duplicates collapse.
                std::set<std::string> &protocols = _protocols[componentId];
                for (const nlohmann::json &protocol : component.at("supported_protocols")) {
                    protocols.insert(protocol.get<std::string>());
                }
            }
            if (component.contains("navigation_mode_groups")) {
                _readModeGroups(componentId, "components/" + key + "/navigation_mode_groups/groups/",
                                component.at("navigation_mode_groups"));
            }
        }
        return true;
    } catch (const nlohmann::json::exception &) {
        return false;
    } catch (const FormatError &) {
        return false;
    }
}

void MetadataParser::_readEnums(const std::string &eventNamespace, const nlohmann::json &enums)
{
    for (const auto &[name, json] : enums.items()) {
        // The definition is filled completely before it enters the table, so an exception midway
        // leaves no half-read enumeration behind.
        auto spec = std::make_unique<EnumSpec>();
        spec->name = name;
        spec->eventNamespace = eventNamespace;
        spec->baseType = baseTypeFromString(json.at("type").get<std::string>());
        spec->description = optionalString(json, "description");
        if (json.contains("is_bitfield")) {
            spec->isBitfield = json.at("is_bitfield").get<bool>();
        }
        if (json.contains("separator")) {
            spec->separator = json.at("separator").get<std::string>();
        }
        // An unknown base type drops just this enumeration, and events that refer to it are then
        // left out as unresolved. The fields above have been read by now, so a malformed one still
        // fails the load.
        if (spec->baseType == BaseType::Invalid) {
            continue;
        }
        if (json.contains("entries")) {
            for (const auto &[value, entry] : json.at("entries").items()) {
                // Both name and description are required here, unlike the enumeration's own
                // description. Keys with the same value, such as "1" and "01", keep the first
                // entry.
                spec->entries.emplace(numberFromKey(value), EnumEntry{entry.at("name").get<std::string>(),
                                                                      entry.at("description").get<std::string>()});
            }
        }
        (void) _enumSpecs.emplace(eventNamespace + "::" + name, std::move(spec));
    }
}

void MetadataParser::_readEvents(uint8_t componentId, const std::string &eventNamespace, const std::string &keyPath,
                                 const nlohmann::json &groups)
{
    for (const auto &[groupName, group] : groups.items()) {
        // A group always holds "events"; one without is a malformed file.
        for (const auto &[number, json] : group.at("events").items()) {
            auto spec = std::make_unique<EventSpec>();
            spec->eventNamespace = eventNamespace;
            spec->group = groupName;
            spec->name = json.at("name").get<std::string>();
            spec->message = json.at("message").get<std::string>();
            spec->type = optionalString(json, "type");
            if (json.contains("instance_arg_index")) {
                const nlohmann::json &index = json.at("instance_arg_index");
                if (!index.is_number()) {
                    (void) index.get<int>();
                }
                // A refused index leaves the default of -1, and the event itself is still loaded.
                if (const std::optional<int64_t> wanted = integerWithin(index, INT_MIN, INT_MAX)) {
                    spec->instanceArgIndex = int(*wanted);
                } else {
                    _refuse(keyPath + groupName + "/events/" + number + "/instance_arg_index", "index", index);
                }
            }
            spec->description = optionalString(json, "description");
            // Component 1 and number 300 give 0x0100012c. The mask keeps the number out of the
            // component's byte.
            spec->id = (uint32_t(componentId) << 24) | (uint32_t(numberFromKey(number)) & 0xffffffu);
            bool fits = true;
            // Both texts are checked before the event is skipped, so each overlong one gets its
            // own warning. A text of exactly 4096 bytes passes.
            for (const auto &[key, text] : {std::pair<const char *, const std::string &>{"message", spec->message},
                                            {"description", spec->description}}) {
                if (text.size() > kMaxTextBytes) {
                    _warn(keyPath + groupName + "/events/" + number + "/" + key,
                          "text of " + std::to_string(text.size()) + " bytes, longer than "
                              + std::to_string(kMaxTextBytes) + ", event refused");
                    fits = false;
                }
            }
            if (!fits) {
                continue;
            }
            bool resolved = true;
            if (json.contains("arguments")) {
                for (const nlohmann::json &argumentJson : json.at("arguments")) {
                    ArgumentSpec argument;
                    argument.name = argumentJson.at("name").get<std::string>();
                    argument.description = optionalString(argumentJson, "description");
                    const std::string type = argumentJson.at("type").get<std::string>();
                    argument.baseType = baseTypeFromString(type);
                    if (argument.baseType == BaseType::Invalid) {
                        // What is no basic type must name an enumeration, by default in the
                        // event's own namespace.
                        argument.enumSpec = findEnum(eventNamespace, type);
                        if (!argument.enumSpec) {
                            // Without a known type the argument's size is unknown, and so is where
                            // the following ones begin in the packed bytes. The whole event is
                            // therefore left out, without a warning.
                            resolved = false;
                            break;
                        }
                        // Taking over the enumeration's base type gives the argument a known size
                        // like any other.
                        argument.baseType = argument.enumSpec->baseType;
                    }
                    spec->arguments.push_back(std::move(argument));
                }
            }
            if (resolved) {
                (void) _eventSpecs.emplace(spec->id, std::move(spec));
            }
        }
    }
}

void MetadataParser::_readModeGroups(uint8_t componentId, const std::string &keyPath, const nlohmann::json &modeGroups)
{
    ModeGroups &groups = _modeGroupsByComponent[componentId];
    if (!modeGroups.contains("groups")) {
        return;
    }
    for (const auto &[key, modes] : modeGroups.at("groups").items()) {
        const int group = int(numberFromKey(key));
        // A known group is passed over before its modes are read, so loading a file again neither
        // changes it nor repeats its warnings.
        if (groups.count(group)) {
            continue;
        }
        std::set<uint32_t> numbers;
        for (const nlohmann::json &mode : modes) {
            if (const std::optional<uint32_t> number = modeNumber(mode)) {
                numbers.insert(*number);
            } else {
                _refuse(keyPath + key, "mode number", mode);
            }
        }
        // A group is stored even when all its modes were refused; its set is then empty.
        groups.emplace(group, std::move(numbers));
    }
}

std::unique_ptr<ParsedEvent> MetadataParser::parseEvent(const RawEvent &event) const
{
    // The lookup uses the full id, component byte included, so equal event numbers of two
    // components do not collide.
    const EventSpec *spec = eventSpec(event.id);
    if (!spec) {
        return nullptr;
    }
    return std::make_unique<ParsedEvent>(event, *spec, _profile, _formatters);
}

void MetadataParser::selectProfile(const std::string &profile)
{
    // Any other text leaves the previously selected profile in force.
    if (profile == "dev" || profile == "normal") {
        _profile = profile;
    }
}

const EnumSpec *MetadataParser::findEnum(const std::string &eventNamespace, const std::string &reference) const
{
    std::string space = eventNamespace;
    std::string name = reference;
    // Only the first "::" splits, so "a::b::c" means name "b::c" in namespace "a".
    const size_t separator = reference.find("::");
    if (separator != std::string::npos) {
        space = reference.substr(0, separator);
        name = reference.substr(separator + 2);
    }
    const auto found = _enumSpecs.find(space + "::" + name);
    // Joined keys can be ambiguous: name "c" in namespace "a::b" also has the key "a::b::c".
    // Comparing both parts keeps such an enumeration from being returned for the wrong reference.
    if (found == _enumSpecs.end() || found->second->eventNamespace != space || found->second->name != name) {
        return nullptr;
    }
    return found->second.get();
}

const MetadataParser::ModeGroups &MetadataParser::modeGroupsOf(uint8_t componentId) const
{
    // Searching with find, unlike the index operator, adds no empty entry for an unknown component
    // and works in a const method.
    const auto found = _modeGroupsByComponent.find(componentId);
    return found == _modeGroupsByComponent.end() ? kNoModeGroups : found->second;
}

const std::set<std::string> &MetadataParser::protocolsOf(uint8_t componentId) const
{
    const auto found = _protocols.find(componentId);
    return found == _protocols.end() ? kNoProtocols : found->second;
}

// The parser keeps ownership. Loads neither replace nor remove a definition, so the pointer holds
// for as long as the parser exists.
const EventSpec *MetadataParser::eventSpec(uint32_t id) const
{
    const auto found = _eventSpecs.find(id);
    return found == _eventSpecs.end() ? nullptr : found->second.get();
}

} // namespace events::parser
