/*
 * Turns a raw event and its definition into values and readable text. A message or description
 * goes through a TextRenderer, which calls back into formatArgument for each placeholder it
 * accepts. That in turn decodes the packed bytes through argumentBytes and argumentValue. Nothing
 * is cached, so each request decodes again from the stored event.
 */
#include "ParsedEvent.h"

#include "TextRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace events::parser {

namespace {

// T must be trivially copyable and no larger than the eight bytes. The copy reads them in the
// host's byte order.
template <typename T>
T fromBytes(const std::array<uint8_t, 8> &bytes)
{
    T value;
    std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

} // namespace

// The event is copied, but the other three are kept by address, so passing a temporary profile
// string would leave a dangling pointer.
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
    // Arguments are packed without padding, so an offset is the sum of the sizes before it: after
    // a UInt8 and a UInt32, index 2 starts at byte 5.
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
    // Converting a NaN or out-of-range float to an integer is undefined in C++, so those cases are
    // settled before the plain cast, which turns -2.7 into -2.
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
    // Only the argument's own width is scanned: an Int8 of -1 arrives sign-extended to 64 set
    // bits, yet just the low 8 count.
    const int bits = 8 * baseTypeSize(argument.baseType);
    for (int bit = 0; bit < bits; ++bit) {
        // Bitfield entries are keyed by mask, not bit number: value 5 looks up 1, then 4, and
        // joins the names with the separator. Zero gives an empty text.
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
    // Integers are streamed from the 64-bit value, since a uint8_t would print as a character. A
    // UInt64 is cast back so that its top bit does not show as a minus sign.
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
    // The formatter callbacks are optional, and they get the number itself, not the streamed text.
    // Without one, the streamed text and the unit are joined by a space.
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
    // The renderer holds references to the profile and formatters and its callback captures this,
    // so it is kept local to the call.
    const TextRenderer renderer(*_profile, *_formatters, numArguments(),
                                [this](int index, int decimals, const std::string &unit) {
                                    return formatArgument(index, decimals, unit);
                                });
    return renderer.render(source);
}

} // namespace events::parser
