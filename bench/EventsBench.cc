// Cost of loading the PX4 event metadata (the largest file a vehicle sends) and of rendering an
// event for the operator with the program's HTML formatting. Baselines measured in the same run:
// parsing the same JSON without reading definitions, and copying the texts without rendering.

#include "MAVLink/LibEvents/MetadataParser.h"
#include "MAVLink/LibEvents/ParsedEvent.h"
#include "Vehicle/Events/EventHandler.h"

#include <QtCore/QElapsedTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

namespace EventsBench {

constexpr int Rounds = 5;
const std::string Px4File = OBK_AUTOPILOT_DATA_DIR "/px4/events.json";

double bestMs(const std::function<void()> &work)
{
    double best = 1e12;
    for (int i = 0; i < Rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace EventsBench

int main()
{
    using namespace EventsBench;

    const double parseOnly = bestMs([] {
        std::ifstream stream(Px4File);
        const nlohmann::json document = nlohmann::json::parse(stream);
        if (document.empty()) {
            std::printf("empty document\n");
        }
    });
    bool loaded = true;
    const double load = bestMs([&loaded] {
        events::parser::MetadataParser parser;
        loaded = loaded && parser.loadFile(Px4File);
    });
    if (!loaded) {
        std::printf("cannot load %s\n", Px4File.c_str());
        return 1;
    }
    std::printf("%-40s %9.1f ms  (goal < 100 ms)  %5.2fx JSON parse %.1f ms\n", "px4/events.json load", load,
                load / parseOnly, parseOnly);

    // Every event of the file, with arguments that fill each placeholder.
    events::parser::MetadataParser parser;
    (void) parser.loadFile(Px4File);
    EventHandler::installFormatters(parser.formatters());
    std::vector<events::RawEvent> raws;
    for (uint32_t number = 0; number < (1u << 24) && raws.size() < 2000; ++number) {
        events::RawEvent raw;
        raw.id = (1u << 24) | number;
        if (parser.eventSpec(raw.id)) {
            for (int i = 0; i < events::kArgumentBytes; ++i) {
                raw.arguments[i] = uint8_t(i * 7 + 1);
            }
            raws.push_back(raw);
        }
    }
    size_t characters = 0;
    const double renderMs = bestMs([&] {
        for (const events::RawEvent &raw : raws) {
            const auto event = parser.parseEvent(raw);
            characters += event->message().size() + event->description().size();
        }
    });
    const double copyMs = bestMs([&] {
        for (const events::RawEvent &raw : raws) {
            const events::parser::EventSpec *spec = parser.eventSpec(raw.id);
            std::string message = spec->message;
            std::string description = spec->description;
            characters += message.size() + description.size();
        }
    });
    const double perEventUs = renderMs * 1000.0 / double(raws.size());
    std::printf("%-40s %9.2f us  (goal < 50 us)   %5.1fx copying the texts %.3f us (%zu events, %zu chars)\n",
                "render message + description, per event", perEventUs, renderMs / copyMs,
                copyMs * 1000.0 / double(raws.size()), raws.size(), characters);

    // Hostile texts, rendered past the parser's length limit to see how the cost grows: each run
    // at 4 KiB (the limit), 16 times and 64 times that. Linear rendering grows 16-fold and 64-fold
    // (less at first, where a render's fixed cost counts); a rescan per tag or brace grows 256-fold
    // and 4096-fold (100,000 '<' once took minutes). Large texts also pay for fresh memory.
    std::printf("\nhostile texts with the program's formatting: ms at 4, 64 and 256 KiB, growth from 4 KiB"
                " (linear: 16x, 64x);\nlast column: the HTML escaping (Qt's) of the whole 256 KiB text alone\n");
    events::parser::EventSpec spec;
    spec.arguments.push_back({"a", events::parser::BaseType::UInt8, nullptr, ""});
    const events::parser::Formatters &formatters = parser.formatters();
    const std::string profile = "dev";
    const struct {
        const char *name;
        std::string unit;
    } runs[] = {{"'<'", "<"},
                {"\"<a >\"", "<a >"},
                {"'{'", "{"},
                {"\"{1\"", "{1"},
                {"backslashes", "\\<"},
                {"kept profiles, nested", "<profile name=\"dev\">"},
                {"kept profiles with '<'", "<profile name=\"dev\"><</profile>"},
                {"'<' and \"</a>\"", "<</a>"}};
    for (const auto &run : runs) {
        double ms[3] = {};
        const size_t sizes[3] = {4096, 4096 * 16, 4096 * 64};
        for (int size = 0; size < 3; ++size) {
            spec.message.clear();
            while (spec.message.size() < sizes[size]) {
                spec.message += run.unit;
            }
            const events::parser::ParsedEvent event(events::RawEvent{}, spec, profile, formatters);
            ms[size] = bestMs([&event, &characters] { characters += event.message().size(); });
        }
        const double escapeMs = bestMs([&] { characters += formatters.escape(spec.message).size(); });
        std::printf("%-32s %8.3f %8.2f %8.2f ms  %6.1fx %6.1fx  %8.2f ms\n", run.name, ms[0], ms[1], ms[2],
                    ms[1] / ms[0], ms[2] / ms[0], escapeMs);
    }
    return 0;
}
