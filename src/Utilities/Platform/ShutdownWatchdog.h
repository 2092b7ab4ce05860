#pragma once

#include <chrono>
#include <functional>

class QThread;

// The last resort of shut-down. Once armed (by the first quit signal, or by main
// when the event loop has ended), the process ends when the bound has passed,
// whatever step of start-up or shut-down it is stuck in, and says so on standard
// error. Each step that waits on other threads has a shorter bound of its own and
// logs what it gave up on (noteAbandoned); main then ends the process without the
// destructors that would wait for that work or pull its objects from under it.
namespace ShutdownWatchdog {

// The exit status of a process the watchdog ended.
constexpr int kOverrunExitCode = 3;

// Starts the watching thread, idle until armed; first thing in main. The bound is
// read here: OBK_SHUTDOWN_TIMEOUT in whole seconds when set, else the default.
void start();

// Shut-down has begun; the bound counts from the first call. Async-signal-safe.
void arm();
// True once shut-down has begun.
bool shuttingDown();

std::chrono::seconds bound();
// The longest one step of shut-down waits for other threads: a third of the bound, so
// that a slow step still leaves the rest room to end in order.
std::chrono::milliseconds stepBound();

// A bounded step left work running (a thread, a pipeline) that the rest of the
// process must not wait for or destroy. Any thread. After leaving() it ends the
// process at once, with the status given there.
void noteAbandoned();
bool workAbandoned();
// Logs `what` as not ended within stepBound() and abandoned, notes it, returns false.
bool giveUp(const char *what);

// Main returns `exitCode` next: the destructors and exit routines that follow may
// still give up on work, and then nothing that comes after them is safe to run.
void leaving(int exitCode);

// Waits until `done` is true or `bound` has passed, polling (for work that offers no
// timed wait); true when done. On the calling thread, which does nothing else meanwhile.
bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds bound);

// An owner's wait for its worker thread to end. Before shut-down it waits as long as
// it takes, as it always did; once shut-down has begun, at most stepBound(): past that
// it gives `what` up (giveUp) and returns false, and the caller must leave the thread
// and everything it uses alone.
bool waitForThread(QThread *thread, const char *what);
// The same for work with no thread of its own: a future (QFuture, QFutureWatcher).
template <typename Future>
bool waitForFuture(Future &future, const char *what)
{
    if (!shuttingDown()) {
        future.waitForFinished();
        return true;
    }
    return waitFor([&future] { return future.isFinished(); }, stepBound()) || giveUp(what);
}

} // namespace ShutdownWatchdog
