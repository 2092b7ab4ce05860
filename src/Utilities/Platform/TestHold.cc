/*
 * Blocks the calling thread at points named in two comma-separated environment lists. at() looks
 * in the hold list first and then in the hang list, so a point in both waits for the quit request
 * and then stays for good.
 */
#include "TestHold.h"

#include "SignalHandler.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <unistd.h>

namespace TestHold {
namespace {

struct Points
{
    std::string hold;
    std::string hang;
};

// Read on the first call, before any other thread can change the environment.
const Points &points()
{
    static const Points read = [] {
        Points result;
        if (const char *hold = std::getenv("OBK_TEST_HOLD_AT")) {
            result.hold = hold;
        }
        if (const char *hang = std::getenv("OBK_TEST_HANG_AT")) {
            result.hang = hang;
        }
        return result;
    }();
    return read;
}

bool names(const std::string &list, const char *point)
{
    const size_t length = std::strlen(point);
    size_t begin = 0;
    // Compares whole entries only: in "a,bc" the spans are 0-1 and 2-4, so "b" doesn't match.
    // After the last entry begin becomes 5, past the size of 4, and the loop ends.
    while (begin <= list.size()) {
        size_t end = list.find(',', begin);
        if (end == std::string::npos) {
            end = list.size();
        }
        if (end - begin == length && list.compare(begin, length, point) == 0) {
            return true;
        }
        begin = end + 1;
    }
    return false;
}

void say(const char *what, const char *point)
{
    // Built first and written in one unbuffered call, so a process watching standard error sees
    // the full line as soon as the point is reached.
    const std::string line = std::string(what) + point + '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

void pauseBriefly()
{
    const timespec step{0, 5 * 1000 * 1000};
    ::nanosleep(&step, nullptr);
}

} // namespace

void at(const char *point)
{
    const Points &all = points();
    if (!all.hold.empty() && names(all.hold, point)) {
        say("Held at ", point);
        while (!SignalHandler::quitRequested()) {
            pauseBriefly();
        }
    }
    if (!all.hang.empty() && names(all.hang, point)) {
        say("Hanging at ", point);
        for (;;) {
            pauseBriefly();
        }
    }
}

} // namespace TestHold
