#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>

class QColor;
class QProcess;
class QQmlEngine;
class QQuickWindow;
class Vehicle;

// Small helpers shared by every test area.
namespace OBKTest {

// Runs `job` on the thread of `object` and returns when it is done; false when it could not be
// queued. The call is built inside Qt, by name, and the job passes under a lock taken on both
// sides, so the race detector sees what each thread wrote before the other reads it.
bool runOnThreadOf(QObject *object, const std::function<void()> &job);

// For checks of what happens as the application object goes, which is only as a process ends:
// reruns the current test function of `testClass` in a child of this test program with
// `variable` set, and fails the current test unless the child ends normally with exit code 0.
// In the child (where the variable is set) it returns false and does nothing: the case goes on.
// The child's output goes to *output when given.
bool ranInChild(const char *variable, const char *testClass, QByteArray *output = nullptr);

// Path of a data file under ../shared/autopilot (sample logs, metadata).
QString autopilotDataPath(const QString &relative);

// Folder of the node-based protocol peers (test/peers), with node_modules installed.
QString peersDir();

// How long a peer process (node, python, socat, dbus) may take to start and report that it is
// ready. Generous, because a loaded machine takes many seconds to start node; the waits end as
// soon as the peer reports, so a healthy run never spends it.
inline constexpr int peerStartMs = 60000;

// Waits for the process to start and then for the first line on its current read channel that
// contains `text` (any line when empty), within timeoutMs in all. Returns that line, trimmed;
// empty when none came, with the reason in *error when given.
QByteArray waitForPeerLine(QProcess &process, const QByteArray &text = {}, int timeoutMs = peerStartMs,
                           QString *error = nullptr);

// Starts socat with a pair of linked pseudo-terminals, reachable at the two paths, and waits until
// it reports the pair ready. False with the reason in *error.
bool startPtyPair(QProcess &socat, const QString &firstPath, const QString &secondPath, QString *error);

// Asks the window for a frame and waits, at most timeoutMs, until it has been swapped. The swap is
// signalled on the render thread where there is one: it is noted here through a queued call to
// this thread, never read across threads.
bool waitForFrameSwap(QQuickWindow *window, int timeoutMs);

// How far apart two colours read, from 1 (the same) to 21 (black on white), by their relative
// luminance; text under 3 against what it is drawn on is hard to make out.
double contrastRatio(const QColor &a, const QColor &b);

// The value of OBK_MAP_ORIGINS for a process of a test that shows maps: every tile service at a
// closed port of this machine, so that no tile is asked of an outside host and a missing tile
// fails at once. Entries of `current` (a test's own tile server) win over these.
QString localMapOrigins(const QString &current);
// Sets it in this process; to call before the first map is made.
void useLocalMapOrigins();

// Lists the developer pages of Settings (Mock Link, Debug, Palette Test) in the windows of `engine`
// as a developer build does, or hides them as the operator's build does; false when it could not.
bool setDeveloperPagesShown(QQmlEngine *engine, bool shown);

// An NMEA sentence from its body (between "$" and "*"): checksum and line end added.
QByteArray nmeaSentence(const QByteArray &body);

// Writes a self-signed certificate for 127.0.0.1 (valid one day) and its key, for a local TLS
// server of a test. False, with openssl's complaint in *error when given, when it could not.
bool makeLocalCertificate(const QString &certFile, const QString &keyFile, QString *error = nullptr);

// The UDP ports this process holds, from the system's socket tables. Code under test that binds
// port 0 gets a port nobody else holds; a test finds which one by comparing the sets before and
// after, instead of picking a "free" port that another test may take before the code binds it.
QSet<quint16> boundUdpPorts();
// The one port in boundUdpPorts() that is not in `before`; 0 when there is none or more than one.
quint16 udpPortBoundSince(const QSet<quint16> &before);

// A UDP port kept for another process that binds it itself, as the program's video receiver does
// (with SO_REUSEADDR): held from before that process starts until this object goes, so that the
// system hands it to no socket bound without that option meanwhile (a port picked by binding and
// releasing a socket is free for anyone until the process binds it). The holder shares the port
// and is connected to a port nothing sends from: datagrams sent to the port never match it, and
// the process's socket alone receives them.
class HeldUdpPort
{
public:
    HeldUdpPort();
    ~HeldUdpPort();
    HeldUdpPort(const HeldUdpPort &) = delete;
    HeldUdpPort &operator=(const HeldUdpPort &) = delete;

    // 0 when no port could be held.
    quint16 port() const { return _port; }

private:
    int _fd = -1;
    quint16 _port = 0;
};

// A TCP port of 127.0.0.1 kept for a server that goes away and comes back on it (a QTcpServer, or
// a peer process's server; both bind with SO_REUSEADDR): the holder is bound and never listens, so
// while no server listens there a connection is refused as at a closed port, and the system hands
// the port to no bind of port 0 and no socket bound without that option meanwhile (a port released
// and bound again later may be anyone's by then).
class HeldTcpPort
{
public:
    HeldTcpPort();
    ~HeldTcpPort();
    HeldTcpPort(const HeldTcpPort &) = delete;
    HeldTcpPort &operator=(const HeldTcpPort &) = delete;

    // 0 when no port could be held.
    quint16 port() const { return _port; }

private:
    int _fd = -1;
    quint16 _port = 0;
};

// This process's resident memory in KiB (-1 when unknown), after the allocator has handed back what
// it keeps free for later, which is no memory the process holds.
qint64 residentKiB();

// Makes `vehicle` (nullptr: none) the active vehicle before returning. The manager's two phases,
// 20 ms apart, run on a manual clock of this call's own instead of real time; timers that the
// change itself starts stay on that clock and never fire.
void setActiveVehicleNow(Vehicle *vehicle);

// The Qt Quick back-end for a process drawing on an X server: "software" in the address-checked
// build, empty (Qt's choice) otherwise. That build unwinds the stack on every allocation; under X
// the GL driver compiles shaders to machine code and registers their unwind tables while holding
// the unwinder's lock, so an allocation made there waits on that same lock and the render thread
// hangs with the main thread behind it. The software renderer needs no driver.
inline QString xServerQuickBackend()
{
#if defined(__SANITIZE_ADDRESS__)
    return QStringLiteral("software");
#else
    return {};
#endif
}

} // namespace OBKTest
