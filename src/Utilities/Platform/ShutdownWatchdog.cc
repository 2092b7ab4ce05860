/*
 * Ends the process from a detached thread when shut-down takes too long. The thread started by
 * start() sleeps on a semaphore until arm() posts it, then waits out the bound and calls _exit.
 * Code that waits for other threads uses the bounded waits here, which record work given up in a
 * shared flag that workAbandoned() reads. After leaving(), noteAbandoned() exits at once instead
 * of only setting that flag.
 */
#include "ShutdownWatchdog.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

OBK_LOGGING_CATEGORY(ShutdownWatchdogLog, "Utilities.ShutdownWatchdog")

namespace ShutdownWatchdog {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The checked builds run many times slower, their quit included.
constexpr int kDefaultBoundSecs = 240;
#else
// Far beyond a normal shut-down on a loaded machine (seconds), well inside the time a service
// manager or a desktop log-out waits before it kills.
constexpr int kDefaultBoundSecs = 30;
#endif

// Plain data only: the semaphore is posted from a signal handler, the rest is set before the
// thread starts and read by it afterwards.
sem_t armedSemaphore;
std::atomic<bool> started{false};
std::atomic<bool> armed{false};
std::atomic<bool> abandoned{false};
std::atomic<bool> leavingMain{false};
std::atomic<int> leavingExitCode{0};
int boundSecs = kDefaultBoundSecs;
// Formatted in start(), so that watch() needs no allocation or stdio lock when time is up; a stuck
// thread could be holding one.
char overrunLine[160];
size_t overrunLineLength = 0;

void watch()
{
    // Quit signals go to the other threads: this one only waits.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    // sem_wait() also returns non-zero when interrupted, which must not count as being armed.
    while (sem_wait(&armedSemaphore) != 0) {
    }
    // An absolute monotonic deadline: a sleep that is interrupted and restarted doesn't lengthen
    // the bound, and setting the system clock doesn't move it.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += boundSecs;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
    }
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, overrunLine, overrunLineLength);
    ::_exit(kOverrunExitCode);
}

} // namespace

void start()
{
    if (started.load()) {
        return;
    }
    if (const char *text = std::getenv("OBK_SHUTDOWN_TIMEOUT")) {
        char *end = nullptr;
        const long value = std::strtol(text, &end, 10);
        // The whole text must be a number from 1 to 86400: "45" gives 45 s, while "45s", "0" and
        // "90000" keep the default.
        if (end != text && *end == '\0' && value > 0 && value <= 24 * 3600) {
            boundSecs = int(value);
        }
    }
    const int length = std::snprintf(overrunLine, sizeof(overrunLine),
                                     "Critical: shut-down did not end within %d s: ending the process now "
                                     "- Utilities.ShutdownWatchdog\n",
                                     boundSecs);
    // snprintf() returns the length before truncation, so it is capped at the 159 characters the
    // buffer can hold.
    overrunLineLength = length > 0 ? std::min(size_t(length), sizeof(overrunLine) - 1) : 0;
    sem_init(&armedSemaphore, 0, 0);
    std::thread(&watch).detach();
    // Stored before armed is read, while arm() sets armed before it reads started, so a signal at
    // this point can't be missed. Both sides may post; the thread takes one post and ignores the
    // other.
    started.store(true);
    if (armed.load()) {
        sem_post(&armedSemaphore);
    }
}

void arm()
{
    if (!armed.exchange(true) && started.load()) {
        sem_post(&armedSemaphore);
    }
}

std::chrono::seconds bound()
{
    return std::chrono::seconds(boundSecs);
}

std::chrono::milliseconds stepBound()
{
    // With a bound of 30 s this gives 10000 ms.
    return std::chrono::milliseconds(boundSecs * 1000 / 3);
}

bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            // Asks once more, as the work may have finished during the last sleep.
            return done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool shuttingDown()
{
    return armed.load();
}

bool giveUp(const char *what)
{
    qCWarning(ShutdownWatchdogLog).noquote() << what << "did not end within" << stepBound().count()
                                             << "ms of shut-down: abandoned";
    noteAbandoned();
    return false;
}

bool waitForThread(QThread *thread, const char *what)
{
    if (!shuttingDown()) {
        return thread->wait();
    }
    return thread->wait(QDeadlineTimer(stepBound().count())) || giveUp(what);
}

void noteAbandoned()
{
    abandoned.store(true);
    // Main is already past its own check of workAbandoned() here. _exit() skips the remaining
    // destructors and doesn't flush stdio, hence the flush first.
    if (leavingMain.load()) {
        std::fflush(stderr);
        ::_exit(leavingExitCode.load());
    }
}

void leaving(int exitCode)
{
    // The code goes in before the flag, so a thread that sees leavingMain set also reads the right
    // exit code.
    leavingExitCode.store(exitCode);
    leavingMain.store(true);
}

bool workAbandoned()
{
    return abandoned.load();
}

} // namespace ShutdownWatchdog
