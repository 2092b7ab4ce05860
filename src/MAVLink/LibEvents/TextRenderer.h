#pragma once

#include "EventDefinitions.h"

#include <functional>
#include <string>

namespace events::parser {

// Renders an event's message or description: markup tags, argument placeholders and backslash
// escapes. One walk over the text whose searches never look at a character again once they have
// passed it, so that a text costs time in proportion to its length whatever it holds (a vehicle's
// metadata once held 100,000 '<' in one message, which rescanning took minutes to render).
class TextRenderer
{
public:
    // The text of argument `index` (from 0) with the placeholder's decimals and unit.
    using ArgumentText = std::function<std::string(int index, int decimals, const std::string &unit)>;

    TextRenderer(const std::string &profile, const Formatters &formatters, int numArguments, ArgumentText argumentText);

    std::string render(const std::string &text) const;

private:
    const std::string &_profile;
    const Formatters &_formatters;
    const int _numArguments;
    const ArgumentText _argumentText;
};

} // namespace events::parser
