// A component's events metadata file, then every event it defines rendered with arguments taken
// from the input: precision, widths and enumerations come from the file, the packed values from
// the vehicle.

#include "FuzzSupport.h"

#include "MAVLink/LibEvents/MetadataParser.h"
#include "MAVLink/LibEvents/ParsedEvent.h"

#include <nlohmann/json.hpp>

#include <cstring>

using events::parser::MetadataParser;

namespace {

// The argument bytes follow the file after its last NUL.
constexpr char kSeparator = '\0';

// Event ids the file names: the component key and the event number, as the parser reads them.
std::vector<uint32_t> eventIds(const nlohmann::json &root)
{
    std::vector<uint32_t> ids;
    // Reads only the leading decimal digits: "12ab" gives 12, and an empty key or one that starts
    // with a letter gives 0. The sum is unsigned, so a very long run of digits wraps around
    // instead of being undefined.
    const auto number = [](const std::string &key) {
        uint64_t value = 0;
        for (const char c : key) {
            if (c < '0' || c > '9') {
                break;
            }
            value = value * 10 + uint64_t(c - '0');
        }
        return value;
    };
    // Each level is checked for its type and its key before at() is called, because at() throws on
    // a missing key. A file without components yields no ids, and nothing is rendered.
    if (!root.is_object() || !root.contains("components") || !root.at("components").is_object()) {
        return ids;
    }
    for (const auto &[componentKey, component] : root.at("components").items()) {
        if (!component.is_object() || !component.contains("event_groups") || !component.at("event_groups").is_object()) {
            continue;
        }
        for (const auto &[groupName, group] : component.at("event_groups").items()) {
            if (!group.is_object() || !group.contains("events") || !group.at("events").is_object()) {
                continue;
            }
            for (const auto &[eventKey, event] : group.at("events").items()) {
                // The component goes in the top 8 bits and the event number in the low 24: keys
                // "1" and "1000" give (1 << 24) | 1000 = 16778216. Larger numbers lose their high
                // bits, so component 257 yields the same id as component 1. Duplicates stay in the
                // list.
                ids.push_back((uint32_t(number(componentKey)) << 24) | (uint32_t(number(eventKey)) & 0xffffffu));
                // Bounds the rendering one input can cause, however many events its file names.
                if (ids.size() >= 2000) {
                    return ids;
                }
            }
        }
    }
    return ids;
}

// Turns a metadata file into a fuzz input: the file, the separator, one byte for profile and log
// levels, then kArgumentBytes bytes of packed values.
QByteArray withArguments(QByteArray file)
{
    file.append(kSeparator);
    for (int i = 0; i < events::kArgumentBytes + 1; ++i) {
        // The bytes run 11, 48, 85 and so on, cut to 8 bits. The first is odd, so every seed built
        // here selects the "normal" profile.
        file.append(char(i * 37 + 11));
    }
    return file;
}

} // namespace

std::vector<QByteArray> OBKFuzz::seeds()
{
    // The raw string needs its own delimiter, since the battery message contains a parenthesis
    // followed by a quote, which would end a plain one.
    const QByteArray made = R"json({"version": 2, "components": {
  "1": {"namespace": "px4",
        "enums": {"arming_state": {"type": "uint8_t", "entries": {"0": {"name": "init", "description": "Init"},
                                                                  "1": {"name": "armed", "description": "Armed"}}},
                  "checks": {"type": "uint16_t", "is_bitfield": true, "separator": ", ",
                             "entries": {"1": {"name": "gps", "description": "GPS"},
                                         "4": {"name": "baro", "description": "Barometer"}}}},
        "event_groups": {"default": {"events": {
            "1000": {"name": "battery", "message": "Battery {1:.1V} at {2:.10000000m} ({3})",
                     "description": "<param>BAT_LOW</param> {4} <a href='x'>link</a> <profile name='dev'>dev</profile>",
                     "arguments": [{"type": "float", "name": "v"}, {"type": "float", "name": "d"},
                                   {"type": "arming_state", "name": "s"}, {"type": "checks", "name": "c"}]},
            "1001": {"name": "wide", "message": "{1} {2} {3} {4:.3}", "type": "append_health_and_arming_messages",
                     "instance_arg_index": 1,
                     "arguments": [{"type": "uint64_t", "name": "a"}, {"type": "int64_t", "name": "b"},
                                   {"type": "int32_t", "name": "c"}, {"type": "int8_t", "name": "d"}]}}}},
        "supported_protocols": ["health_and_arming_check"],
        "navigation_mode_groups": {"groups": {"0": [65536, 131072, true, 4.0], "1": [5.2e20]}}}}})json";
    std::vector<QByteArray> out = {withArguments(made)};
    // Messages that took minutes to render when each tag rescanned the text: 100,000 '<', and
    // "<a >" 50,000 times (each looked for its closing tag to the end). They are refused now for
    // their length; the same runs at the longest length taken are rendered.
    for (const QByteArray &message : {QByteArray(100000, '<'), QByteArray("<a >").repeated(50000),
                                      QByteArray(4096, '<'), QByteArray("<a >").repeated(1024)}) {
        // The message goes in unescaped, which works because neither run holds a quote or
        // backslash. "<a >" is four characters, so 1024 repeats make 4096, the same length as the
        // shorter '<' run.
        out.push_back(withArguments(R"({"version": 1, "components": {"1": {"namespace": "n", "event_groups":
            {"g": {"events": {"7": {"name": "long", "message": ")" + message + R"("}}}}}}})"));
    }
    for (const char *name : {"mavlink-libevents/test.json", "mavlink-libevents/common.json", "px4/events.json"}) {
        const QByteArray file = autopilotDataFile(QString::fromLatin1(name));
        // A data file that comes back empty is skipped, and the handmade seeds remain.
        if (!file.isEmpty()) {
            out.push_back(withArguments(file));
        }
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    // The first NUL ends the file text; later ones belong to the arguments. An empty input skips
    // the search.
    const void *found = size ? std::memchr(text, kSeparator, size) : nullptr;
    const size_t textSize = found ? size_t(static_cast<const char *>(found) - text) : size;
    // Without a NUL, textSize equals size and the clamp leaves this at the end with no argument
    // bytes. With 10 bytes and a NUL at index 6, the text is 6 bytes and the arguments are the 3
    // from index 7.
    const uint8_t *arguments = data + std::min(size, textSize + 1);
    const size_t argumentSize = size - std::min(size, textSize + 1);

    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // tested next.
    const nlohmann::json root = nlohmann::json::parse(text, text + textSize, nullptr, false);
    if (root.is_discarded()) {
        return 0;
    }
    MetadataParser parser;
    // The same byte becomes raw.logLevels below, so its lowest bit serves both uses.
    if (argumentSize > 0 && arguments[0] & 1) {
        parser.selectProfile("normal");
    }
    (void) parser.parseJson(root);
    // A second file adds to what the first gave and never replaces it.
    (void) parser.parseJson(root);
    // Warnings are taken once, after both parses, so those of the repeated parse count too. One
    // more than kMaxWarnings still passes.
    if (parser.takeWarnings().size() > MetadataParser::kMaxWarnings + 1) {
        OBKFuzz::fail("more warnings kept than the parser's bound");
    }

    events::RawEvent raw;
    raw.logLevels = argumentSize > 0 ? arguments[0] : 0;
    // Skips the byte already used above and copies at most the size of raw.arguments. With no
    // argument bytes, both the offset and the length are 0.
    std::memcpy(raw.arguments, arguments + std::min<size_t>(argumentSize, 1),
                std::min<size_t>(argumentSize > 0 ? argumentSize - 1 : 0, sizeof(raw.arguments)));
    // Only the id changes between events: each one reads the same packed bytes through its own
    // argument types.
    for (const uint32_t id : eventIds(root)) {
        raw.id = id;
        const std::unique_ptr<events::parser::ParsedEvent> event = parser.parseEvent(raw);
        if (!event) {
            continue;
        }
        (void) event->message();
        (void) event->description();
        // A file may define more arguments than there are bytes, so the modulo keeps the index
        // inside the buffer. Subtracting 20 makes bytes below 20 negative: 11 asks for -9.
        for (int i = 0; i < event->numArguments(); ++i) {
            (void) event->argumentValue(i);
            (void) event->formatArgument(i, int(raw.arguments[i % events::kArgumentBytes]) - 20, "m");
        }
        (void) parser.modeGroupsOf(uint8_t(id >> 24));
        (void) parser.protocolsOf(uint8_t(id >> 24));
    }
    return 0;
}
