#pragma once

#include "EventDefinitions.h"

#include <array>
#include <cstdint>
#include <string>

namespace events::parser {

// An event joined with its definition: decodes the packed arguments and renders the texts. It
// points into the parser that made it, which must outlive it.
class ParsedEvent
{
public:
    ParsedEvent(const RawEvent &event, const EventSpec &spec, const std::string &profile, const Formatters &formatters);

    uint32_t id() const { return _event.id; }
    uint8_t logLevels() const { return _event.logLevels; }
    const std::string &eventNamespace() const { return _spec->eventNamespace; }
    const std::string &name() const { return _spec->name; }
    const std::string &group() const { return _spec->group; }
    const std::string &type() const { return _spec->type; }
    int numArguments() const { return int(_spec->arguments.size()); }
    const ArgumentSpec &argumentSpec(int index) const { return _spec->arguments.at(size_t(index)); }
    const RawEvent &rawEvent() const { return _event; }

    // The argument's bytes, all zero when it would reach past the argument area.
    std::array<uint8_t, 8> argumentBytes(int index) const;
    // Widened to 64 bits; floats truncated toward zero; 0 for an index past the arguments.
    int64_t argumentValue(int index) const;
    // Decimals past kMaxDecimals are cut to it; decimals < 0: floats in six significant digits; an
    // empty unit adds none.
    static constexpr int kMaxDecimals = 15;
    std::string formatArgument(int index, int decimals, const std::string &unit) const;

    std::string message() const { return _render(_spec->message); }
    std::string description() const { return _render(_spec->description); }

private:
    std::string _render(const std::string &text) const;
    std::string _enumText(const ArgumentSpec &argument, uint64_t value) const;
    float _floatValue(int index) const;

    RawEvent _event;
    const EventSpec *_spec;
    const std::string *_profile;
    const Formatters *_formatters;
};

} // namespace events::parser
