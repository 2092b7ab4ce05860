#include "common/SitlVehicle.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QUdpSocket>

#include <csignal>
#include <poll.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Unpacking a binary and starting it takes well under a second here; a loaded machine, far more.
constexpr int startBoundMs = 60000;
// The vehicle saves nothing worth waiting for; a SIGTERM ends it in milliseconds.
constexpr int stopBoundMs = 5000;
// Plenty for a failing test to show; a running vehicle keeps printing.
constexpr qsizetype outputKeptBytes = 256 * 1024;

// Instances 0-99 are left to vehicles started by hand.
constexpr int defaultFirstInstance = 100;
constexpr int defaultLastInstance = 199;

// Machine-wide, unlike the test's private temporary folder: every test process and build tree
// must see the same locks.
QString lockDir()
{
    const QString dir = qEnvironmentVariable("OBK_SITL_LOCK_DIR", QStringLiteral("/tmp/obk-sitl-instances"));
    QDir().mkpath(dir);
    return dir;
}

const char *binaryName(SitlVehicle::Kind kind)
{
    if (SitlVehicle::isPx4(kind)) {
        return "px4-sitl.tar";
    }
    switch (kind) {
    case SitlVehicle::Kind::Copter:
        return "arducopter";
    case SitlVehicle::Kind::Plane:
        return "arduplane";
    case SitlVehicle::Kind::Rover:
        return "ardurover";
    default:
        return "";
    }
}

const char *scriptKind(SitlVehicle::Kind kind)
{
    switch (kind) {
    case SitlVehicle::Kind::Copter:
        return "copter";
    case SitlVehicle::Kind::Plane:
        return "plane";
    case SitlVehicle::Kind::Rover:
        return "rover";
    case SitlVehicle::Kind::Px4Quad:
        return "quadx";
    case SitlVehicle::Kind::Px4Hex:
        return "hex";
    case SitlVehicle::Kind::Px4Plane:
        return "airplane";
    case SitlVehicle::Kind::Px4Vtol:
        return "standard_vtol";
    case SitlVehicle::Kind::Px4Tailsitter:
        return "xvert";
    case SitlVehicle::Kind::Px4Rover:
        return "rover_ackermann";
    }
    return "";
}

// PX4 waits for its start-up script before it returns (3-5 s here), far longer on a loaded machine.
constexpr int px4ReadyBoundS = 120;

// The UDP ports a PX4 instance binds on this machine: the ground-station, offboard, payload,
// gimbal and SIH display links of its start-up script.
constexpr int px4LocalPorts[] = {18570, 14580, 14280, 13030, 19450};

bool pidAlive(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0) {
        return false;
    }
    // A vehicle ended but not yet reaped by whoever adopted it is gone for our purposes.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

// PX4 refuses to start where its own lock of that instance is held (by a vehicle started by hand).
bool px4LockFree(int instance)
{
    QFile lock(QStringLiteral("/tmp/px4_lock-%1").arg(instance));
    if (!lock.exists()) {
        return true;
    }
    if (!lock.open(QIODevice::ReadWrite)) {
        return false;
    }
    if (::flock(lock.handle(), LOCK_EX | LOCK_NB) != 0) {
        return false;
    }
    (void) ::flock(lock.handle(), LOCK_UN);
    return true;
}

} // namespace

SitlVehicle::SitlVehicle(QObject *parent)
    : QObject(parent)
{
    _process.setProcessChannelMode(QProcess::MergedChannels);
    (void) connect(&_process, &QProcess::readyReadStandardOutput, this, &SitlVehicle::_readOutput);
    (void) connect(&_process, &QProcess::finished, this, [this](int exitCode) { emit ended(exitCode); });
}

SitlVehicle::~SitlVehicle()
{
    stop();
}

std::pair<int, int> SitlVehicle::instanceRange()
{
    const QStringList range = qEnvironmentVariable("OBK_SITL_INSTANCES").split(QLatin1Char('-'));
    bool firstOk = false;
    bool lastOk = false;
    const int first = range.value(0).toInt(&firstOk);
    const int last = range.value(1).toInt(&lastOk);
    if (range.size() == 2 && firstOk && lastOk && first >= 0 && first <= last) {
        return {first, last};
    }
    return {defaultFirstInstance, defaultLastInstance};
}

bool SitlVehicle::instancePortsFree(int instance, bool px4)
{
    if (px4) {
        for (const int port : px4LocalPorts) {
            QUdpSocket socket;
            if (!socket.bind(QHostAddress::AnyIPv4, quint16(port + instance), QAbstractSocket::DontShareAddress)) {
                return false;
            }
        }
        return px4LockFree(instance);
    }
    // SERIAL0-2 listen on TCP 5760, 5762 and 5763 (SERIAL0 only when it is not a UDP client), the
    // RC input on UDP 5501, each plus ten times the instance. Bound on every address as the
    // vehicle binds them; a port held by a listener elsewhere refuses the bind.
    const int base = 10 * instance;
    for (const int port : {5760, 5762, 5763}) {
        QTcpServer server;
        if (!server.listen(QHostAddress::AnyIPv4, quint16(port + base))) {
            return false;
        }
    }
    QUdpSocket rcIn;
    return rcIn.bind(QHostAddress::AnyIPv4, quint16(5501 + base), QAbstractSocket::DontShareAddress);
}

bool SitlVehicle::_claimInstance(bool px4, QString *error)
{
    const auto [first, last] = instanceRange();
    const QString dir = lockDir();
    for (int instance = first; instance <= last; ++instance) {
        // PX4 instance numbers are a namespace apart from ArduPilot's (other ports, other locks).
        auto lock = std::make_unique<QLockFile>(
            QStringLiteral("%1/%2instance-%3.lock").arg(dir, px4 ? QStringLiteral("px4-") : QString()).arg(instance));
        // A vehicle may run for many minutes: only a lock whose process is gone is stale.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0) && instancePortsFree(instance, px4)) {
            _lock = std::move(lock);
            _instance = instance;
            return true;
        }
    }
    *error = QStringLiteral("no SITL instance of %1-%2 has its ports free").arg(first).arg(last);
    return false;
}

bool SitlVehicle::isRunning() const
{
    if (_px4Pid > 0) {
        return pidAlive(_px4Pid);
    }
    return _process.state() != QProcess::NotRunning;
}

qint64 SitlVehicle::processId() const
{
    return _px4Pid > 0 ? _px4Pid : _process.processId();
}

QByteArray SitlVehicle::output() const
{
    if (_px4Log.isEmpty()) {
        return _output;
    }
    QFile log(_px4Log);
    QByteArray text = _output;
    if (log.open(QIODevice::ReadOnly)) {
        text += log.readAll().right(outputKeptBytes);
    }
    return text;
}

bool SitlVehicle::start(Kind kind, quint16 udpPort, QString *error, const QStringList &extraArgs)
{
    stop();
    const bool px4 = isPx4(kind);
    const QDir sitl(qEnvironmentVariable("OBK_SITL_DIR", QStringLiteral(OBK_SITL_DIR)));
    const QString script = sitl.filePath(px4 ? QStringLiteral("run-px4.sh") : QStringLiteral("run-sitl.sh"));
    const QString packed = sitl.filePath(QLatin1String(binaryName(kind)) + QStringLiteral(".xz"));
    if (!QFileInfo(script).isFile() || !QFileInfo(packed).isFile()) {
        *error = QStringLiteral("the %1 SITL vehicle is missing: no %2 or %3 (configure OBK_SITL_DIR)")
                     .arg(px4 ? QStringLiteral("PX4") : QStringLiteral("ArduPilot"), script, packed);
        return false;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xz")).isEmpty()) {
        *error = QStringLiteral("xz is not installed (scripts/setup.sh installs xz-utils)");
        return false;
    }
    if (!_claimInstance(px4, error)) {
        return false;
    }
    if (px4) {
        return _startPx4(kind, udpPort, error, extraArgs);
    }
    _systemId = 1;
    for (qsizetype i = 0; i + 1 < extraArgs.size(); ++i) {
        if (extraArgs.at(i) == QStringLiteral("--sysid")) {
            _systemId = extraArgs.at(i + 1).toInt();
        }
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Unpacked once for the build tree, not into each test's private temporary folder.
    env.insert(QStringLiteral("SITL_BIN"), QStringLiteral(OBK_SITL_BIN_DIR));
    _process.setProcessEnvironment(env);
    const pid_t parent = getpid();
    _process.setChildProcessModifier([parent] {
        // A group of its own, so that stop() reaches the vehicle the script started; and the
        // script's trap ends the vehicle should this process die without stopping it.
        (void) setsid();
        (void) prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) {
            _exit(1);
        }
    });
    QStringList args{script, QLatin1String(scriptKind(kind)), QString::number(_instance), QStringLiteral("--serial0"),
                     QStringLiteral("udpclient:127.0.0.1:%1").arg(udpPort)};
    args += extraArgs;
    _output.clear();
    _process.start(QStringLiteral("bash"), args);
    if (!_process.waitForStarted(startBoundMs)) {
        *error = QStringLiteral("bash did not start: %1").arg(_process.errorString());
        return false;
    }
    const QDeadlineTimer deadline(startBoundMs);
    while (!_output.contains("SITL_PID=")) {
        if (_process.state() == QProcess::NotRunning || deadline.hasExpired()
            || !_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            _readOutput();
            if (_output.contains("SITL_PID=")) {
                break;
            }
            *error = QStringLiteral("the SITL vehicle did not start (instance %1): %2").arg(_instance).arg(QString::fromUtf8(_output));
            stop();
            return false;
        }
        _readOutput();
    }
    return true;
}

bool SitlVehicle::_startPx4(Kind kind, quint16 udpPort, QString *error, const QStringList &extraArgs)
{
    const QDir sitl(qEnvironmentVariable("OBK_SITL_DIR", QStringLiteral(OBK_SITL_DIR)));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Unpacked once for the build tree; each start gets a fresh working folder (default parameters).
    env.insert(QStringLiteral("PX4_BUILD_DIR"), QStringLiteral(OBK_SITL_BIN_DIR "/px4-sitl-1.16"));
    env.insert(QStringLiteral("PX4_GCS_PORT"), QString::number(udpPort));
    env.insert(QStringLiteral("PX4_INSTANCE"), QString::number(_instance));
    env.insert(QStringLiteral("PX4_READY_TIMEOUT"), QString::number(px4ReadyBoundS));
    _systemId = _instance + 1;
    for (const QString &assignment : extraArgs) {
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            *error = QStringLiteral("a PX4 start argument is not NAME=value: %1").arg(assignment);
            stop();
            return false;
        }
        env.insert(assignment.left(equals), assignment.mid(equals + 1));
    }
    // A working folder of our own, so that the watcher knows where PX4 leaves its process id.
    _px4RunDir = std::make_unique<QTemporaryDir>();
    if (!_px4RunDir->isValid()) {
        *error = QStringLiteral("no temporary folder for the PX4 vehicle: %1").arg(_px4RunDir->errorString());
        stop();
        return false;
    }
    env.insert(QStringLiteral("PX4_RUN_DIR"), _px4RunDir->path());
    // PX4 runs in a session of its own, out of reach of this process's death signal: a small
    // watcher, started before it, ends it should this process die without stopping it.
    const pid_t parent = getpid();
    _guard.setChildProcessModifier([parent] {
        (void) setsid();
        if (getppid() != parent) {
            _exit(1);
        }
    });
    _guard.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                        QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; pid=$(cat '%2/px4.pid' 2>/dev/null) && "
                                                       "kill -TERM \"$pid\" && sleep 3 && kill -KILL \"$pid\" 2>/dev/null")
                                            .arg(parent)
                                            .arg(_px4RunDir->path())});
    _process.setProcessEnvironment(env);
    _process.setChildProcessModifier({});
    _output.clear();
    _px4Log.clear();
    _process.start(QStringLiteral("bash"), {sitl.filePath(QStringLiteral("run-px4.sh")), QLatin1String(scriptKind(kind))});
    if (!_process.waitForFinished((px4ReadyBoundS + 60) * 1000)) {
        _process.kill();
        (void) _process.waitForFinished(stopBoundMs);
    }
    _readOutput();
    // The script leaves the vehicle's process id in its working folder as soon as it has started
    // it, so that a start that fails later still ends the vehicle in stop().
    QFile pidFile(_px4RunDir->filePath(QStringLiteral("px4.pid")));
    if (pidFile.open(QIODevice::ReadOnly)) {
        _px4Pid = pidFile.readAll().trimmed().toLongLong();
    }
    _px4Log = _px4RunDir->filePath(QStringLiteral("px4.log"));
    if (_px4Pid <= 0 || !_output.contains("PX4_PID=") || _process.exitStatus() != QProcess::NormalExit || _process.exitCode() != 0) {
        *error = QStringLiteral("the PX4 SITL vehicle did not start (instance %1): %2").arg(_instance).arg(QString::fromUtf8(output().right(4000)));
        stop();
        return false;
    }
    if (_output.contains("warning: PX4 startup not finished")) {
        *error = QStringLiteral("PX4 did not finish its start-up in %1 s (instance %2): %3")
                     .arg(px4ReadyBoundS)
                     .arg(_instance)
                     .arg(QString::fromUtf8(output().right(4000)));
        stop();
        return false;
    }
    return true;
}

void SitlVehicle::stop()
{
    if (_px4Pid > 0) {
        // Not this process's child: its end is waited for through a process descriptor.
        const int handle = int(::syscall(SYS_pidfd_open, pid_t(_px4Pid), 0));
        (void) ::kill(pid_t(_px4Pid), SIGTERM);
        if (handle >= 0) {
            pollfd ended{handle, POLLIN, 0};
            (void) ::poll(&ended, 1, stopBoundMs);
            ::close(handle);
        }
        if (pidAlive(_px4Pid)) {
            (void) ::kill(pid_t(_px4Pid), SIGKILL);
        }
        _px4Pid = 0;
    }
    if (_guard.state() != QProcess::NotRunning) {
        (void) ::kill(-pid_t(_guard.processId()), SIGKILL);
        (void) _guard.waitForFinished(stopBoundMs);
    }
    if (_process.state() != QProcess::NotRunning) {
        const pid_t group = pid_t(_process.processId());
        (void) ::kill(-group, SIGTERM);
        if (!_process.waitForFinished(stopBoundMs)) {
            (void) ::kill(-group, SIGKILL);
            (void) _process.waitForFinished(stopBoundMs);
        }
        // The vehicle may outlive the script that started it by a moment.
        (void) ::kill(-group, SIGKILL);
    }
    _lock.reset();
    _instance = -1;
}

void SitlVehicle::_readOutput()
{
    _output += _process.readAll();
    if (_output.size() > outputKeptBytes) {
        _output.remove(0, _output.size() - outputKeptBytes);
    }
}
