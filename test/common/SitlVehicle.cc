#include "common/SitlVehicle.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QUdpSocket>

#include <csignal>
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
    switch (kind) {
    case SitlVehicle::Kind::Copter:
        return "arducopter";
    case SitlVehicle::Kind::Plane:
        return "arduplane";
    case SitlVehicle::Kind::Rover:
        return "ardurover";
    }
    return "";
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
    }
    return "";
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

bool SitlVehicle::instancePortsFree(int instance)
{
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

bool SitlVehicle::_claimInstance(QString *error)
{
    const auto [first, last] = instanceRange();
    const QString dir = lockDir();
    for (int instance = first; instance <= last; ++instance) {
        auto lock = std::make_unique<QLockFile>(QStringLiteral("%1/instance-%2.lock").arg(dir).arg(instance));
        // A vehicle may run for many minutes: only a lock whose process is gone is stale.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0) && instancePortsFree(instance)) {
            _lock = std::move(lock);
            _instance = instance;
            return true;
        }
    }
    *error = QStringLiteral("no SITL instance of %1-%2 has its ports free").arg(first).arg(last);
    return false;
}

bool SitlVehicle::start(Kind kind, quint16 udpPort, QString *error, const QStringList &extraArgs)
{
    const QDir sitl(qEnvironmentVariable("OBK_SITL_DIR", QStringLiteral(OBK_SITL_DIR)));
    const QString script = sitl.filePath(QStringLiteral("run-sitl.sh"));
    const QString packed = sitl.filePath(QLatin1String(binaryName(kind)) + QStringLiteral(".xz"));
    if (!QFileInfo(script).isFile() || !QFileInfo(packed).isFile()) {
        *error = QStringLiteral("the ArduPilot SITL vehicle is missing: no %1 or %2 (configure OBK_SITL_DIR)").arg(script, packed);
        return false;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xz")).isEmpty()) {
        *error = QStringLiteral("xz is not installed (scripts/setup.sh installs xz-utils)");
        return false;
    }
    if (!_claimInstance(error)) {
        return false;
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

void SitlVehicle::stop()
{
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
