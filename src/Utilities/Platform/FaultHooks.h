#pragma once

// Process-level fault hooks: a fatal signal (SIGSEGV, SIGABRT, SIGFPE, SIGBUS,
// SIGILL) writes one line to standard error and then kills the process with
// the same signal, as it would have died without the hook (core dump included).
namespace FaultHooks {

// Installs the handlers. Async-signal-safe, so it may also run in a forked child.
void install();

} // namespace FaultHooks
