// The joystick as the operator flies with it: an SDL virtual stick, stored as calibrated, drives
// the active vehicle over a real UDP link, and a plain socket on another thread reads each
// MANUAL_CONTROL datagram with the kernel's arrival stamp (so the listener's own wake-ups do not
// count as gaps). For each axis rate (25 Hz, the default, and 200 Hz, the
// highest) it prints the mean rate on the wire and its error, the longest gap between two
// messages in periods, the process CPU the polling adds over an idle baseline (the listener's
// own excluded; the polling thread's share beside it, with its wake-ups), each thread's CPU and
// wake-ups (the cross-thread wake-ups a message costs show there), and the heap allocations the
// process makes per second. After the rates it measures the idle process once more and prints what
// the whole process spends on a message at 200 Hz over it. The allocations one more message costs
// follow from the two rates (their difference over 175 messages a second): the polling cycle and
// the send path together. Then it times one rescan of the joystick manager with four devices attached.
// Goals: mean within 1 % of 25 Hz and 5 % of 200 Hz, no gap above 1.5 periods, a rescan of four
// devices under 200 ms. Run on a quiet machine (pinned: taskset -c N,M); the load average at the
// start is printed with the results.
//
//   bench_JoystickRate [seconds per rate]
//   bench_JoystickRate floor [seconds]
//
// "floor" measures what this machine charges for the least such a loop can do: a plain thread that
// wakes at 200 Hz on an absolute deadline (clock_nanosleep) and sends one MANUAL_CONTROL-sized
// datagram per wake, with no Qt, SDL or MAVLink in it. Its CPU is the price of the system calls and
// timer interrupts alone (high on a virtual machine); the polling thread's figure is judged against it.
// The rate run measures the floor at 200 Hz too, after the joystick stops, and prints the ratio: on a
// shared machine only figures taken in the same run compare. A gap the floor shows as well is the
// machine's (a kernel thread holding the CPU the loop was woken on), not the loop's.

#include "common/AllocationCount.h"
#include "common/StampedReceive.h"

#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"
#include "Comms/MAVLinkProtocol.h"
#include "Comms/UDPConfiguration.h"
#include "FactSystem/Fact.h"
#include "Joystick/Joystick.h"
#include "Joystick/JoystickManager.h"
#include "Settings/JoystickManagerSettings.h"
#include "Settings/JoystickSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/InitialConnectStateMachine.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>

#include <SDL2/SDL.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Arrival stamps of the kernel (CLOCK_REALTIME): only their differences are used.
using Stamp = std::chrono::nanoseconds;
constexpr uint32_t kManualControlId = 69;
const QString kStickName = QStringLiteral("Bench Stick");

// Stamps every MANUAL_CONTROL datagram that reaches its socket.
class WireListener
{
public:
    WireListener()
    {
        _socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        (void) ::bind(_socket, reinterpret_cast<sockaddr *>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        (void) ::getsockname(_socket, reinterpret_cast<sockaddr *>(&address), &length);
        _port = ntohs(address.sin_port);
        timeval timeout{0, 100000};
        (void) ::setsockopt(_socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        const int on = 1;
        (void) ::setsockopt(_socket, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof(on));
        _thread = std::thread([this] { _run(); });
    }
    ~WireListener()
    {
        _stop = true;
        _thread.join();
        ::close(_socket);
    }

    quint16 port() const { return _port; }
    // Starts a fresh list of arrival times.
    void restart()
    {
        const std::lock_guard lock(_mutex);
        _arrivals.clear();
    }
    std::vector<Stamp> arrivals()
    {
        const std::lock_guard lock(_mutex);
        return _arrivals;
    }
    // The listener's thread: the measuring socket is not the program's cost.
    pid_t threadId() const { return _threadId.load(); }
    // The listener's own CPU: the measuring socket is not the program's cost.
    double cpuSeconds() const { return _cpuSeconds.load(); }

private:
    void _run()
    {
        _threadId = pid_t(::syscall(SYS_gettid));
        unsigned char buffer[512];
        while (!_stop) {
            const auto [size, arrival] = receiveStamped(_socket, buffer, sizeof(buffer));
            // MAVLink 2 frames: the message id sits at bytes 7 to 9, little-endian.
            if (size < 10 || buffer[0] != 0xFD) {
                continue;
            }
            const uint32_t id = buffer[7] | (uint32_t(buffer[8]) << 8) | (uint32_t(buffer[9]) << 16);
            if (id == kManualControlId) {
                const std::lock_guard lock(_mutex);
                _arrivals.push_back(std::chrono::duration_cast<Stamp>(arrival.time_since_epoch()));
            }
            timespec cpu{};
            (void) clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
            _cpuSeconds = double(cpu.tv_sec) + double(cpu.tv_nsec) / 1e9;
        }
    }

    int _socket = -1;
    quint16 _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<double> _cpuSeconds{0};
    std::atomic<pid_t> _threadId{0};
    std::thread _thread;
    std::mutex _mutex;
    std::vector<Stamp> _arrivals;
};

double processCpuSeconds()
{
    rusage usage{};
    (void) getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// What the scheduler counts for this process's threads named `name`, from /proc (nanoseconds).
struct ThreadSchedule
{
    double cpuSeconds = 0;
    double waitSeconds = 0; // runnable but waiting for a CPU
    double slices = 0;      // times on a CPU: about one per wake-up for a thread that sleeps
    double sleeps = 0;      // gave up the CPU itself (waits): its own wake-ups
    double preemptions = 0; // taken off the CPU by the scheduler: the machine's load, not the loop
};

ThreadSchedule threadSchedule(const char *name)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    ThreadSchedule total;
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile schedstat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name ||
            !schedstat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QList<QByteArray> fields = schedstat.readAll().trimmed().split(' ');
        if (fields.size() >= 3) {
            total.cpuSeconds += double(fields.at(0).toLongLong()) / 1e9;
            total.waitSeconds += double(fields.at(1).toLongLong()) / 1e9;
            total.slices += double(fields.at(2).toLongLong());
        }
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("voluntary_ctxt_switches:")) {
                    total.sleeps += line.mid(24).trimmed().toDouble();
                } else if (line.startsWith("nonvoluntary_ctxt_switches:")) {
                    total.preemptions += line.mid(27).trimmed().toDouble();
                }
            }
        }
    }
    return total;
}

// Every thread of this process by id: name, CPU and own wake-ups (voluntary switches), so the
// cost of a message can be split by thread and the cross-thread wake-ups counted.
struct ThreadSample
{
    QByteArray name;
    double cpuSeconds = 0;
    double sleeps = 0;
};

QMap<QString, ThreadSample> allThreads()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    QMap<QString, ThreadSample> threads;
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile schedstat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!comm.open(QIODevice::ReadOnly) || !schedstat.open(QIODevice::ReadOnly) ||
            !status.open(QIODevice::ReadOnly)) {
            continue;
        }
        ThreadSample sample;
        sample.name = comm.readAll().trimmed();
        sample.cpuSeconds = double(schedstat.readAll().trimmed().split(' ').value(0).toLongLong()) / 1e9;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:")) {
                sample.sleeps = line.mid(24).trimmed().toDouble();
            }
        }
        threads.insert(tid, sample);
    }
    return threads;
}

// The threads that used at least 0.01 % of a core between the two samples, with their wake-ups a second.
void printThreads(const QMap<QString, ThreadSample> &before, const QMap<QString, ThreadSample> &after, double seconds,
                  const QString &skipTid)
{
    std::printf("       threads (CPU %% of a core, wake-ups a second):");
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (it.key() == skipTid) {
            continue;
        }
        const ThreadSample start = before.value(it.key());
        const double cpu = (it->cpuSeconds - start.cpuSeconds) / seconds * 100.0;
        if (cpu >= 0.01) {
            std::printf(" %s %.2f %% (%.0f/s);", it->name.constData(), cpu, (it->sleeps - start.sleeps) / seconds);
        }
    }
    std::printf("\n");
}

double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

// Runs the event loop for `msecs` of real time.
void runFor(QCoreApplication &app, int msecs)
{
    QTimer::singleShot(msecs, &app, &QCoreApplication::quit);
    app.exec();
}

void storeCalibratedStick()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("JoystickSettingsV2/") + kStickName);
    settings.setValue(QStringLiteral("calibrated"), true);
    for (int axis = 0; axis < 4; ++axis) {
        const QString prefix = QStringLiteral("JoystickAxisSettingsArray/%1/").arg(axis);
        settings.setValue(prefix + QStringLiteral("function"), axis);
        settings.setValue(prefix + QStringLiteral("center"), 0);
        settings.setValue(prefix + QStringLiteral("min"), -32768);
        settings.setValue(prefix + QStringLiteral("max"), 32767);
    }
    settings.sync();
}

SDL_Joystick *attachVirtualStick(const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
    desc.naxes = 4;
    desc.nbuttons = 4;
    desc.name = utf8.constData();
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    return index < 0 ? nullptr : SDL_JoystickOpen(index);
}

struct FloorResult
{
    long wakes = 0;
    size_t datagrams = 0;
    double cpuPercent = 0;
    double microsecondsPerWake = 0;
    double voluntaryPerSecond = 0;
    double preemptionsPerSecond = 0;
    double longestGapPeriods = 0;
};

// The floor loop: one absolute-deadline sleep and one datagram per period, on its own thread,
// to `listener` for `seconds`.
FloorResult runFloorAt(WireListener &listener, double hz, int seconds)
{
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(listener.port());
    (void) ::connect(sender, reinterpret_cast<sockaddr *>(&target), sizeof(target));
    // A MAVLink 2 frame's length and header, message id MANUAL_CONTROL: what the listener counts.
    unsigned char frame[30] = {0xFD, 18, 0, 0, 0, 255, 190, kManualControlId & 0xFF, 0, 0};
    const long periodNs = long(1e9 / hz);
    std::atomic<bool> stop{false};
    std::atomic<double> threadCpu{0};
    std::atomic<long> wakes{0};
    long voluntary = 0;
    long preempted = 0;
    listener.restart();
    std::thread loop([&] {
        timespec due{};
        (void) clock_gettime(CLOCK_MONOTONIC, &due);
        timespec cpuStart{};
        (void) clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuStart);
        rusage usageStart{};
        (void) getrusage(RUSAGE_THREAD, &usageStart);
        while (!stop.load(std::memory_order_relaxed)) {
            due.tv_nsec += periodNs;
            if (due.tv_nsec >= 1000000000L) {
                due.tv_nsec -= 1000000000L;
                ++due.tv_sec;
            }
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
            }
            (void) ::send(sender, frame, sizeof(frame), 0);
            wakes.fetch_add(1, std::memory_order_relaxed);
        }
        timespec cpuEnd{};
        (void) clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuEnd);
        threadCpu = double(cpuEnd.tv_sec - cpuStart.tv_sec) + double(cpuEnd.tv_nsec - cpuStart.tv_nsec) / 1e9;
        rusage usageEnd{};
        (void) getrusage(RUSAGE_THREAD, &usageEnd);
        voluntary = usageEnd.ru_nvcsw - usageStart.ru_nvcsw;
        preempted = usageEnd.ru_nivcsw - usageStart.ru_nivcsw;
    });
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    loop.join();
    ::close(sender);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const std::vector<Stamp> arrivals = listener.arrivals();
    FloorResult result;
    for (size_t i = 1; i < arrivals.size(); ++i) {
        result.longestGapPeriods =
            std::max(result.longestGapPeriods, std::chrono::duration<double>(arrivals[i] - arrivals[i - 1]).count() * hz);
    }
    result.wakes = wakes.load();
    result.datagrams = arrivals.size();
    result.cpuPercent = threadCpu / elapsed * 100.0;
    result.microsecondsPerWake = threadCpu / double(std::max(result.wakes, 1L)) * 1e6;
    result.voluntaryPerSecond = double(voluntary) / elapsed;
    result.preemptionsPerSecond = double(preempted) / elapsed;
    return result;
}

void printFloor(double hz, const FloorResult &floor)
{
    std::printf("floor %3.0f Hz: %ld wakes, %zu datagrams, thread CPU %.2f %% of a core (%.1f us a wake), "
                "%.0f sleeps and %.0f preemptions a second, longest gap %.2f periods, load average %.2f\n",
                hz, floor.wakes, floor.datagrams, floor.cpuPercent, floor.microsecondsPerWake, floor.voluntaryPerSecond, floor.preemptionsPerSecond, floor.longestGapPeriods, loadAverage());
}

int runFloor(int seconds)
{
    WireListener listener;
    for (const double hz : {25.0, 200.0}) {
        printFloor(hz, runFloorAt(listener, hz, seconds));
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "floor") == 0) {
        return runFloor(argc > 2 ? std::max(2, atoi(argv[2])) : 20);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_VIDEODRIVER", "dummy");
    qputenv("SDL_AUDIODRIVER", "dummy");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, atoi(argv[1])) : 20;

    SettingsManager::instance()->init();
    storeCalibratedStick();
    JoystickManagerSettings *managerSettings = SettingsManager::instance()->joystickManagerSettings();
    managerSettings->activeJoystickName()->setRawValue(kStickName);
    managerSettings->joystickEnabledVehiclesIds()->setRawValue(QStringLiteral("1"));

    WireListener listener;
    MAVLinkProtocol protocol;
    auto config = std::make_shared<UDPConfiguration>(QStringLiteral("Bench"));
    config->setLocalPort(0);
    config->addHost(QStringLiteral("127.0.0.1"), listener.port());
    LinkManager::instance()->createConnectedLink(config);
    LinkInterface *link = config->link();
    if (!link) {
        std::fprintf(stderr, "no link\n");
        return 1;
    }
    auto vehicle = std::make_unique<Vehicle>(link, 1, 1, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    // Only the joystick's traffic on the wire: the vehicle does not run its connect sequence.
    delete vehicle->initialConnectStateMachine();

    // The idle baseline: the vehicle exists, no joystick polls.
    runFor(app, 1000);
    double cpuStart = processCpuSeconds() - listener.cpuSeconds();
    runFor(app, 3000);
    const double idleCpu = (processCpuSeconds() - listener.cpuSeconds() - cpuStart) / 3.0;

    MultiVehicleManager::instance()->setActiveVehicle(vehicle.get());
    JoystickManager *manager = JoystickManager::instance();
    manager->init();
    SDL_Joystick *stick = attachVirtualStick(kStickName);
    if (!stick) {
        std::fprintf(stderr, "SDL virtual joystick: %s\n", SDL_GetError());
        return 1;
    }
    QElapsedTimer waiting;
    waiting.start();
    while (!(manager->activeJoystick() && manager->activeJoystick()->pollingThreadRunning()) && waiting.elapsed() < 10000) {
        runFor(app, 50);
    }
    Joystick *joystick = manager->activeJoystick();
    if (!joystick || !joystick->pollingThreadRunning()) {
        std::fprintf(stderr, "the joystick did not start flying\n");
        return 1;
    }

    bool met = true;
    std::vector<double> allocationsPerSecond;
    double pollingCpuAt200 = 0;
    double processCpuAt200 = 0;
    double rateAt200 = 0;
    double pollingMicrosecondsAt200 = 0;
    double gapAt200 = 0;
    for (const double hz : {25.0, 200.0}) {
        joystick->settings()->axisFrequencyHz()->setRawValue(hz);
        runFor(app, 1000);
        listener.restart();
        cpuStart = processCpuSeconds() - listener.cpuSeconds();
        const ThreadSchedule pollingStart = threadSchedule("JoystickSDL");
        const QMap<QString, ThreadSample> threadsStart = allThreads();
        const uint64_t allocationsStart = BenchAllocations::count.load();
        runFor(app, seconds * 1000);
        const double cpu = (processCpuSeconds() - listener.cpuSeconds() - cpuStart) / double(seconds) - idleCpu;
        const ThreadSchedule pollingEnd = threadSchedule("JoystickSDL");
        const QMap<QString, ThreadSample> threadsEnd = allThreads();
        const double pollingCpu = (pollingEnd.cpuSeconds - pollingStart.cpuSeconds) / double(seconds);
        allocationsPerSecond.push_back(double(BenchAllocations::count.load() - allocationsStart) / double(seconds));
        const std::vector<Stamp> arrivals = listener.arrivals();
        if (arrivals.size() < 3) {
            std::fprintf(stderr, "%.0f Hz: %zu messages on the wire\n", hz, arrivals.size());
            return 1;
        }
        double longest = 0;
        size_t longestAt = 1;
        for (size_t i = 1; i < arrivals.size(); ++i) {
            const double gap = std::chrono::duration<double>(arrivals[i] - arrivals[i - 1]).count();
            if (gap > longest) {
                longest = gap;
                longestAt = i;
            }
        }
        const double span = std::chrono::duration<double>(arrivals.back() - arrivals.front()).count();
        const double rate = double(arrivals.size() - 1) / span;
        const double error = (rate - hz) / hz * 100.0;
        const double gapPeriods = longest * hz;
        const double allowed = hz <= 25.0 ? 1.0 : 5.0;
        std::printf("%5.0f Hz: %zu messages, mean %.3f Hz (%+.2f %%, goal within %.0f %%), longest gap %.2f periods "
                    "(goal <= 1.5), CPU %.2f %% of a core over idle (the polling thread %.2f %%)\n",
                    hz, arrivals.size(), rate, error, allowed, gapPeriods, cpu * 100.0, pollingCpu * 100.0);
        std::printf("       the polling thread was on a CPU %.0f times a second (%.0f sleeps, %.0f preemptions) and waited "
                    "%.2f ms a second for a CPU; longest gap ends %.2f s into the run; load average %.2f\n",
                    (pollingEnd.slices - pollingStart.slices) / double(seconds),
                    (pollingEnd.sleeps - pollingStart.sleeps) / double(seconds),
                    (pollingEnd.preemptions - pollingStart.preemptions) / double(seconds),
                    (pollingEnd.waitSeconds - pollingStart.waitSeconds) * 1e3 / double(seconds),
                    std::chrono::duration<double>(arrivals[longestAt] - arrivals.front()).count(), loadAverage());
        printThreads(threadsStart, threadsEnd, double(seconds), QString::number(listener.threadId()));
        met = met && std::abs(error) <= allowed && gapPeriods <= 1.5;
        // Each wake ends in one sleep.
        const double pollingWakes = pollingEnd.sleeps - pollingStart.sleeps;
        pollingCpuAt200 = pollingCpu * 100.0;
        processCpuAt200 = (cpu + idleCpu) * 100.0;
        rateAt200 = rate;
        pollingMicrosecondsAt200 = (pollingEnd.cpuSeconds - pollingStart.cpuSeconds) / std::max(pollingWakes, 1.0) * 1e6;
        gapAt200 = gapPeriods;
    }

    // The floor in the same run, under the same load, with the joystick no longer polling: what
    // the polling thread's figures at 200 Hz are judged against.
    joystick->_stopAllPollingForVehicle();
    runFor(app, 500);
    // The idle baseline once more, now that start-up work is long done: what the whole process
    // spends per message is its CPU at 200 Hz over this.
    cpuStart = processCpuSeconds() - listener.cpuSeconds();
    runFor(app, 3000);
    const double idleAfterPolling = (processCpuSeconds() - listener.cpuSeconds() - cpuStart) / 3.0 * 100.0;
    const FloorResult floor = runFloorAt(listener, 200.0, seconds);
    printFloor(200.0, floor);
    std::printf("polling thread against the floor at 200 Hz: CPU %.2f %% / %.2f %% = %.2f (%.1f / %.1f us a wake), "
                "longest gap %.2f / %.2f periods\n",
                pollingCpuAt200, floor.cpuPercent, pollingCpuAt200 / std::max(floor.cpuPercent, 1e-9),
                pollingMicrosecondsAt200, floor.microsecondsPerWake, gapAt200, floor.longestGapPeriods);
    const double wholeProcess = processCpuAt200 - idleAfterPolling;
    std::printf("whole process at 200 Hz over the idle after polling stopped (%.2f %%): %.2f %% of a core, "
                "%.1f us a message, %.2f times the floor\n",
                idleAfterPolling, wholeProcess, wholeProcess / 100.0 / std::max(rateAt200, 1.0) * 1e6,
                wholeProcess / std::max(floor.cpuPercent, 1e-9));

    std::printf("heap allocations: %.0f/s at 25 Hz, %.0f/s at 200 Hz: %.2f per message\n", allocationsPerSecond[0],
                allocationsPerSecond[1], (allocationsPerSecond[1] - allocationsPerSecond[0]) / 175.0);

    // A rescan with four devices attached: the active one and three more.
    std::vector<SDL_Joystick *> more;
    for (int i = 2; i <= 4; ++i) {
        more.push_back(attachVirtualStick(QStringLiteral("Bench Pad %1").arg(i)));
    }
    runFor(app, 500);
    const Clock::time_point rescanStart = Clock::now();
    (void) QMetaObject::invokeMethod(manager, "_checkForAddedOrRemovedJoysticks", Qt::DirectConnection);
    const double rescanMsecs = std::chrono::duration<double, std::milli>(Clock::now() - rescanStart).count();
    std::printf("rescan of %d devices: %.2f ms (goal < 200 ms)\n", SDL_NumJoysticks(), rescanMsecs);
    met = met && rescanMsecs < 200.0;

    delete manager;
    for (SDL_Joystick *device : more) {
        if (device) {
            SDL_JoystickClose(device);
        }
    }
    SDL_JoystickClose(stick);
    MultiVehicleManager::instance()->setActiveVehicle(nullptr);
    runFor(app, 100);
    vehicle.reset();
    LinkManager::instance()->disconnectAll();
    return met ? 0 : 2;
}
