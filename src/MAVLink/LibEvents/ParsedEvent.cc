#include "ParsedEvent.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace events::parser {

namespace {

constexpr const char *kWhiteSpace = " \n\r\t\f\v";

// First position of `wanted` at or after `from` that no backslash escapes.
size_t findUnescaped(const std::string &text, size_t from, const std::string &wanted)
{
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
            continue;
        }
        if (wanted.find(text[i]) != std::string::npos) {
            return i;
        }
    }
    return std::string::npos;
}

template <typename T>
T fromBytes(const std::array<uint8_t, 8> &bytes)
{
    T value;
    std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

} // namespace

ParsedEvent::ParsedEvent(const RawEvent &event, const EventSpec &spec, const std::string &profile,
                         const Formatters &formatters)
    : _event(event)
    , _spec(&spec)
    , _profile(&profile)
    , _formatters(&formatters)
{
}

std::array<uint8_t, 8> ParsedEvent::argumentBytes(int index) const
{
    std::array<uint8_t, 8> bytes{};
    if (index < 0 || index >= numArguments()) {
        return bytes;
    }
    int offset = 0;
    for (int i = 0; i < index; ++i) {
        offset += baseTypeSize(_spec->arguments[size_t(i)].baseType);
    }
    const int size = baseTypeSize(_spec->arguments[size_t(index)].baseType);
    if (offset + size <= kArgumentBytes) {
        std::memcpy(bytes.data(), _event.arguments + offset, size_t(size));
    }
    return bytes;
}

float ParsedEvent::_floatValue(int index) const
{
    return fromBytes<float>(argumentBytes(index));
}

int64_t ParsedEvent::argumentValue(int index) const
{
    if (index < 0 || index >= numArguments()) {
        return 0;
    }
    const std::array<uint8_t, 8> bytes = argumentBytes(index);
    switch (_spec->arguments[size_t(index)].baseType) {
    case BaseType::UInt8: return fromBytes<uint8_t>(bytes);
    case BaseType::Int8: return fromBytes<int8_t>(bytes);
    case BaseType::UInt16: return fromBytes<uint16_t>(bytes);
    case BaseType::Int16: return fromBytes<int16_t>(bytes);
    case BaseType::UInt32: return fromBytes<uint32_t>(bytes);
    case BaseType::Int32: return fromBytes<int32_t>(bytes);
    case BaseType::UInt64: return int64_t(fromBytes<uint64_t>(bytes));
    case BaseType::Int64: return fromBytes<int64_t>(bytes);
    case BaseType::Float: {
        const float value = fromBytes<float>(bytes);
        if (std::isnan(value)) {
            return 0;
        }
        if (value >= 9223372036854775808.0f) {
            return value >= 18446744073709551616.0f ? int64_t(-1) : int64_t(uint64_t(value));
        }
        if (value < -9223372036854775808.0f) {
            return INT64_MIN;
        }
        return int64_t(value);
    }
    case BaseType::Invalid: break;
    }
    return 0;
}

std::string ParsedEvent::_enumText(const ArgumentSpec &argument, uint64_t value) const
{
    const EnumSpec &spec = *argument.enumSpec;
    if (!spec.isBitfield) {
        const auto found = spec.entries.find(value);
        return found != spec.entries.end() ? found->second.name : "(unknown: " + std::to_string(value) + ")";
    }
    std::string text;
    const int bits = 8 * baseTypeSize(argument.baseType);
    for (int bit = 0; bit < bits; ++bit) {
        const uint64_t mask = uint64_t(1) << bit;
        if (!(value & mask)) {
            continue;
        }
        if (!text.empty()) {
            text += spec.separator;
        }
        const auto found = spec.entries.find(mask);
        text += found != spec.entries.end() ? found->second.name : "(unknown: " + std::to_string(value) + ")";
    }
    return text;
}

std::string ParsedEvent::formatArgument(int index, int decimals, const std::string &unit) const
{
    if (index < 0 || index >= numArguments()) {
        return "(unknown)";
    }
    // The decimals come from the vehicle's metadata; the stream sizes its buffer from them.
    decimals = std::min(decimals, kMaxDecimals);
    const ArgumentSpec &argument = _spec->arguments[size_t(index)];
    const int64_t value = argumentValue(index);
    if (argument.enumSpec) {
        // Floats have no enumeration value.
        const uint64_t raw = argument.baseType == BaseType::Float ? 0 : uint64_t(value);
        return _enumText(argument, raw);
    }
    std::ostringstream stream;
    switch (argument.baseType) {
    case BaseType::UInt64: stream << uint64_t(value); break;
    case BaseType::Float:
        if (decimals >= 0) {
            stream.setf(std::ios::fixed, std::ios::floatfield);
            stream.precision(decimals);
        }
        stream << _floatValue(index);
        break;
    case BaseType::Invalid: return "(unknown)";
    default: stream << value; break;
    }
    if (unit.empty()) {
        return stream.str();
    }
    const std::string shownUnit = unit == "m_v" ? "m" : unit;
    if (argument.baseType == BaseType::Float && _formatters->floatValueWithUnit) {
        return _formatters->floatValueWithUnit(_floatValue(index), decimals, shownUnit);
    }
    if (argument.baseType != BaseType::Float && _formatters->intValueWithUnit) {
        return _formatters->intValueWithUnit(value, shownUnit);
    }
    return stream.str() + " " + shownUnit;
}

std::string ParsedEvent::_render(const std::string &source) const
{
    std::string text = source;
    size_t pos = 0;
    size_t lastPlain = 0;
    const auto escaped = [this](const std::string &plain) {
        return _formatters->escape ? _formatters->escape(plain) : plain;
    };
    // Escapes the plain stretch up to `end`; returns how far `end` moved.
    const auto flush = [&](size_t end) -> long {
        const std::string plain = escaped(text.substr(lastPlain, end - lastPlain));
        const long shift = long(plain.size()) - long(end - lastPlain);
        text.replace(lastPlain, end - lastPlain, plain);
        return shift;
    };

    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '\\') {
            text.erase(pos, 1);
            ++pos;
            continue;
        }
        if (c == '<') {
            const size_t nameEnd = findUnescaped(text, pos + 1, " >");
            const size_t openEnd = findUnescaped(text, pos + 1, ">");
            if (nameEnd == std::string::npos || openEnd == std::string::npos) {
                ++pos;
                continue;
            }
            const std::string name = text.substr(pos + 1, nameEnd - pos - 1);
            const std::string closing = "</" + name + ">";
            const size_t closeStart = text.find(closing, nameEnd);
            if (closeStart == std::string::npos || closeStart < openEnd) {
                ++pos;
                continue;
            }
            std::string content = text.substr(openEnd + 1, closeStart - openEnd - 1);
            std::string attributeName;
            std::string attributeValue;
            bool hasAttribute = false;
            if (text[nameEnd] == ' ') {
                const std::string attributes = text.substr(nameEnd + 1, openEnd - nameEnd - 1);
                const size_t equals = attributes.find("=\"");
                if (equals != std::string::npos) {
                    const size_t endQuote = findUnescaped(attributes, equals + 2, "\"");
                    if (endQuote != std::string::npos) {
                        hasAttribute = true;
                        attributeName = attributes.substr(0, equals);
                        attributeValue = attributes.substr(equals + 2, endQuote - equals - 2);
                    }
                }
            }
            const size_t tagEnd = closeStart + closing.size();
            bool formatted = false;
            if (name == "param") {
                const std::string inner = escaped(content);
                content = _formatters->param ? _formatters->param(inner) : inner;
                formatted = true;
            } else if (name == "a") {
                const std::string link = hasAttribute && attributeName == "href" && !attributeValue.empty()
                                             ? attributeValue
                                             : content;
                const std::string inner = escaped(content);
                content = _formatters->url ? _formatters->url(inner, link) : inner;
                formatted = true;
            } else if (name == "profile") {
                if (hasAttribute && attributeName == "name" && !attributeValue.empty()) {
                    const bool negated = attributeValue.front() == '!';
                    const std::string wanted = negated ? attributeValue.substr(1) : attributeValue;
                    if ((wanted == *_profile) == negated) {
                        content.clear();
                    }
                }
            } else {
                content.clear();
            }
            const long shift = flush(pos);
            pos = size_t(long(pos) + shift);
            text.replace(pos, size_t(long(tagEnd) + shift) - pos, content);
            if (formatted) {
                pos += content.size();
            }
            lastPlain = pos;
            continue;
        }
        if (c == '{') {
            const size_t close = text.find('}', pos + 1);
            if (close == std::string::npos) {
                ++pos;
                continue;
            }
            const std::string inner = text.substr(pos + 1, close - pos - 1);
            char *end = nullptr;
            const long number = std::strtol(inner.c_str(), &end, 0);
            if (end == inner.c_str() || number < 1 || number > numArguments()) {
                ++pos;
                continue;
            }
            const char *rest = end;
            int decimals = -1;
            if (*rest == ':') {
                ++rest;
                if (*rest == '.') {
                    char *afterDecimals = nullptr;
                    const long wanted = std::strtol(rest + 1, &afterDecimals, 10);
                    decimals = wanted < 0 ? -1 : int(std::min<long>(wanted, kMaxDecimals));
                    rest = afterDecimals;
                }
            }
            const std::string argumentText = formatArgument(int(number - 1), decimals, std::string(rest));
            const long shift = flush(pos);
            pos = size_t(long(pos) + shift);
            text.replace(pos, size_t(long(close + 1) + shift) - pos, argumentText);
            pos += argumentText.size();
            lastPlain = pos;
            continue;
        }
        ++pos;
    }
    (void) flush(text.size());

    text.erase(text.find_last_not_of(kWhiteSpace) + 1);
    text.erase(0, text.find_first_not_of(kWhiteSpace));
    if (_formatters->finish) {
        text = _formatters->finish(text);
    }
    return text;
}

} // namespace events::parser
