#include "FaultHooks.h"

#include <csignal>
#include <cstddef>
#include <unistd.h>

namespace FaultHooks {

struct FatalSignal
{
    int number;
    const char *line;
    std::size_t length;
};

template <std::size_t N>
constexpr FatalSignal fatalSignal(int number, const char (&line)[N])
{
    return {number, line, N - 1};
}

// Texts are fixed in advance: nothing in the handler may allocate or format.
constexpr FatalSignal fatalSignals[] = {
    fatalSignal(SIGSEGV, "OBK: fatal signal SIGSEGV\n"),
    fatalSignal(SIGABRT, "OBK: fatal signal SIGABRT\n"),
    fatalSignal(SIGFPE, "OBK: fatal signal SIGFPE\n"),
    fatalSignal(SIGBUS, "OBK: fatal signal SIGBUS\n"),
    fatalSignal(SIGILL, "OBK: fatal signal SIGILL\n"),
};

// A stack overflow leaves no stack for the handler: it runs on this one.
alignas(16) char alternateStack[64 * 1024];

void fatalSignalHandler(int signalNumber)
{
    for (const FatalSignal &fatal : fatalSignals) {
        if (fatal.number == signalNumber) {
            [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, fatal.line, fatal.length);
            break;
        }
    }
    // SA_RESETHAND has restored the default action; SA_NODEFER lets the signal
    // through at once, so the process ends by it.
    ::raise(signalNumber);
}

void install()
{
    stack_t stack = {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    ::sigaltstack(&stack, nullptr);

    struct sigaction action = {};
    action.sa_handler = &fatalSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    for (const FatalSignal &fatal : fatalSignals) {
        ::sigaction(fatal.number, &action, nullptr);
    }
}

} // namespace FaultHooks
