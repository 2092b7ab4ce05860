#pragma once

// The plain data of the events library: raw events as they come off the wire and the definitions
// read from a component's event metadata. Standard-library types only, so the library stays free of Qt.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace events {

inline constexpr int kArgumentBytes = 40;

// An event as the parser takes it. `id`: component id in the top 8 bits, the event's number
// within the component in the low 24. `logLevels`: low nibble external, high nibble internal.
struct RawEvent
{
    uint32_t id = 0;
    uint8_t logLevels = 0;
    uint8_t arguments[kArgumentBytes] = {};
};

inline int externalLogLevel(uint8_t logLevels) { return logLevels & 0x0f; }

namespace parser {

enum class BaseType { Invalid, UInt8, Int8, UInt16, Int16, UInt32, Int32, UInt64, Int64, Float };

// Invalid for any text that is not one of the exact type names of the metadata format.
BaseType baseTypeFromString(const std::string &text);
// Bytes the type takes in the packed argument area; 0 for Invalid.
int baseTypeSize(BaseType type);
bool isSignedType(BaseType type);

struct EnumEntry
{
    std::string name;
    std::string description;
};

struct EnumSpec
{
    std::string name;
    std::string eventNamespace;
    BaseType baseType = BaseType::Invalid;
    std::string description;
    bool isBitfield = false;
    std::string separator = "|";
    std::map<uint64_t, EnumEntry> entries;
};

struct ArgumentSpec
{
    std::string name;
    BaseType baseType = BaseType::Invalid;
    const EnumSpec *enumSpec = nullptr;
    std::string description;
};

struct EventSpec
{
    std::string eventNamespace;
    uint32_t id = 0;
    std::string group;
    std::string type;
    int instanceArgIndex = -1;
    std::string name;
    std::string message;
    std::string description;
    std::vector<ArgumentSpec> arguments;
};

// Text hooks of the renderer; an empty hook falls back to the library's default.
struct Formatters
{
    // Escaped content of a param tag.
    std::function<std::string(const std::string &content)> param;
    // Escaped content and the link of an a tag.
    std::function<std::string(const std::string &content, const std::string &link)> url;
    // A stretch of plain text.
    std::function<std::string(const std::string &text)> escape;
    // The whole rendered text.
    std::function<std::string(const std::string &text)> finish;
    std::function<std::string(int64_t value, const std::string &unit)> intValueWithUnit;
    std::function<std::string(float value, int decimals, const std::string &unit)> floatValueWithUnit;
};

} // namespace parser
} // namespace events
