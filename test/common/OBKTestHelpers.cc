/*
 * Connects tests with what lies around the code under test: other threads, child processes, the
 * system's socket tables, the render loop and the program's clock. Most helpers stand alone, but
 * startPtyPair waits through waitForPeerLine, udpPortBoundSince needs a set taken earlier with
 * boundUdpPorts, and both port holders get their socket from bindSharedLoopbackPort. Failure comes
 * back as false, an empty value, 0 or -1, while ranInChild fails the current test itself.
 */
#include "OBKTestHelpers.h"

#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "Vehicle/MultiVehicleManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtGui/QColor>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Lives on the target thread while it runs one job.
class ThreadJobRunner : public QObject
{
    Q_OBJECT

public:
    std::mutex lock;
    std::function<void()> job;

    Q_INVOKABLE void run()
    {
        const std::lock_guard<std::mutex> locked(lock);
        job();
    }
};

} // namespace

bool OBKTest::runOnThreadOf(QObject *object, const std::function<void()> &job)
{
    // The runner can live on this stack because the blocking call below returns only once run is
    // over.
    ThreadJobRunner runner;
    {
        const std::lock_guard<std::mutex> publish(runner.lock);
        runner.job = job;
    }
    runner.moveToThread(object->thread());
    // The object's thread must be running an event loop and must not be the calling thread: a
    // blocking queued call to one's own thread deadlocks.
    const bool queued = QMetaObject::invokeMethod(&runner, "run", Qt::BlockingQueuedConnection);
    { const std::lock_guard<std::mutex> collect(runner.lock); }
    return queued;
}

QString OBKTest::autopilotDataPath(const QString &relative)
{
    return QDir(QStringLiteral(OBK_AUTOPILOT_DATA_DIR)).filePath(relative);
}

double OBKTest::contrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &color) {
        // Undoes the sRGB curve, since the weights below apply to linear light: a channel of 0.5
        // becomes about 0.214.
        const auto linear = [](double channel) {
            return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    };
    const double first = luminance(a);
    const double second = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. The 0.05
    // keeps black from dividing by zero: white on black gives 1.05 / 0.05 = 21.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

bool OBKTest::waitForFrameSwap(QQuickWindow *window, int timeoutMs)
{
    // A call already queued may still arrive after the disconnect: the flag outlives this function.
    const auto swapped = std::make_shared<bool>(false);
    // Made on the calling thread, so the queued lambda runs there while qWaitFor handles events;
    // its destruction on return ends the connection.
    QObject receiver;
    (void) QObject::connect(window, &QQuickWindow::frameSwapped, &receiver, [swapped] { *swapped = true; },
                            Qt::QueuedConnection);
    // An idle window may draw nothing by itself, and the wait would then run to its limit.
    window->update();
    return QTest::qWaitFor([&swapped] { return *swapped; }, timeoutMs);
}

QString OBKTest::localMapOrigins(const QString &current)
{
    // Port 9 (discard) has no listener here: a connection is refused at once. The elevation
    // service stays unset, as in a fresh install: nothing is asked of it. A test's own entries
    // name their services, which wins over "tiles".
    const QString local = QStringLiteral("tiles=http://127.0.0.1:9");
    return current.isEmpty() ? local : local + QLatin1Char(';') + current;
}

void OBKTest::useLocalMapOrigins()
{
    // The present value is read back in, so entries set earlier are kept after the local default.
    qputenv("OBK_MAP_ORIGINS", localMapOrigins(qEnvironmentVariable("OBK_MAP_ORIGINS")).toUtf8());
}

bool OBKTest::setDeveloperPagesShown(QQmlEngine *engine, bool shown)
{
    // The page list reads the QML singleton's property, which stands in for the build's answer.
    QQmlComponent reader(engine);
    reader.setData("import QtQml\nimport Orbisk.Controls\nQtObject { property var tools: ScreenTools }", QUrl());
    std::unique_ptr<QObject> holder(reader.create());
    QObject *tools = holder ? holder->property("tools").value<QObject *>() : nullptr;
    if (!tools) {
        qWarning() << "ScreenTools not reached:" << reader.errorString();
        return false;
    }
    // setProperty returns true only for a declared property, so renaming isDebug in the QML would
    // show here as false.
    return tools->setProperty("isDebug", shown);
}

QString OBKTest::peersDir()
{
    return QStringLiteral(OBK_TEST_SOURCE_DIR "/peers");
}

QByteArray OBKTest::waitForPeerLine(QProcess &process, const QByteArray &text, int timeoutMs, QString *error)
{
    // One deadline spans the start and all the reading: of 60000 ms, a peer that takes 20 s to
    // start has 40 s left to report.
    const QDeadlineTimer deadline(timeoutMs);
    const auto fail = [&](const QString &reason) {
        if (error) {
            *error = QStringLiteral("%1 %2").arg(process.program(), reason);
        }
        return QByteArray();
    };
    if (!process.waitForStarted(int(qMax<qint64>(1, deadline.remainingTime())))) {
        return fail(QStringLiteral("did not start: %1").arg(process.errorString()));
    }
    for (;;) {
        // Buffered lines are used up first, because waitForReadyRead waits for new data and does
        // not announce what has already arrived. A line without its line end stays buffered until
        // the rest comes.
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (line.contains(text)) {
                return line;
            }
        }
        // Checked only after the buffer is drained, so a peer that prints the awaited line and
        // exits at once still counts as ready.
        if (process.state() == QProcess::NotRunning) {
            return fail(QStringLiteral("ended before it was ready"));
        }
        if (deadline.hasExpired() || !process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (process.state() == QProcess::NotRunning) {
                continue; // what it printed last is still to be read
            }
            return fail(QStringLiteral("reported nothing ready within %1 s").arg(timeoutMs / 1000));
        }
    }
}

QByteArray OBKTest::nmeaSentence(const QByteArray &body)
{
    quint8 sum = 0;
    for (const char c : body) {
        sum ^= quint8(c);
    }
    // The checksum is the XOR of the body's bytes as two upper-case hex digits. For the body "AB",
    // 0x41 ^ 0x42 is 3, padded to "03", which gives "$AB*03" and the line end.
    return "$" + body + "*" + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper() + "\r\n";
}

bool OBKTest::makeLocalCertificate(const QString &certFile, const QString &keyFile, QString *error)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyFile, QStringLiteral("-out"), certFile,
                   QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // A program that cannot be started or runs past 30 s fails the first check, a crash the second
    // and a refusal the third. The exit code means something only after a normal exit.
    const bool made = openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
    if (!made && error) {
        *error = QString::fromLocal8Bit(openssl.readAllStandardError());
    }
    return made;
}

bool OBKTest::startPtyPair(QProcess &socat, const QString &firstPath, const QString &secondPath, QString *error)
{
    // The two -d options raise socat's output to notices; without them the line awaited below
    // would not be printed.
    socat.start(QStringLiteral("socat"), {QStringLiteral("-d"), QStringLiteral("-d"),
                                          QStringLiteral("pty,raw,echo=0,link=%1").arg(firstPath),
                                          QStringLiteral("pty,raw,echo=0,link=%1").arg(secondPath)});
    // Its notices go to stderr; the loop starts once both links exist.
    socat.setReadChannel(QProcess::StandardError);
    return !waitForPeerLine(socat, "starting data transfer loop", peerStartMs, error).isEmpty();
}

QSet<quint16> OBKTest::boundUdpPorts()
{
    // Sockets are shared by inode: this process's descriptors name theirs as "socket:[inode]".
    QSet<QByteArray> inodes;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // The link of a socket descriptor points at no existing file, and QDir lists such links only
    // with the System filter.
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFileInfo(fds.filePath(fd)).symLinkTarget();
        // symLinkTarget returns an absolute path, with the folder put before "socket:[...]";
        // fileName takes that off again.
        const QString name = QFileInfo(target).fileName();
        if (name.startsWith(QLatin1String("socket:[")) && name.endsWith(QLatin1Char(']'))) {
            // Eight characters lead and one closes: "socket:[48213]" has 14, so 5 are taken from
            // index 8, giving "48213".
            inodes.insert(name.mid(8, name.size() - 9).toLatin1());
        }
    }
    // Each table line: slot, local "address:port" (hex), remote, state, queues, timers, retransmits,
    // uid, timeout, inode, ...
    QSet<quint16> ports;
    // IPv6 sockets, including those that also take IPv4, are listed only in the second table.
    // Where the system has no IPv6 that file may be missing, and it is passed over.
    for (const char *table : {"/proc/net/udp", "/proc/net/udp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        // Read whole: the system's tables report no size.
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) { // line 0 holds the column titles
            const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
            // The inode is the tenth field. The size check also drops the empty piece that split
            // leaves after the last line end.
            if (fields.size() > 9 && inodes.contains(fields.at(9))) {
                bool ok = false;
                // The port is what follows the last colon, in hex: "0100007F:1F90" gives 8080.
                const quint16 port = quint16(fields.at(1).mid(fields.at(1).lastIndexOf(':') + 1).toUInt(&ok, 16));
                if (ok) {
                    ports.insert(port);
                }
            }
        }
    }
    return ports;
}

quint16 OBKTest::udpPortBoundSince(const QSet<quint16> &before)
{
    const QSet<quint16> added = boundUdpPorts() - before;
    // With 5000 before and 5000 and 41000 now, the answer is 41000. Two new ports give 0, as
    // nothing tells which one is meant.
    return added.size() == 1 ? *added.cbegin() : 0;
}

namespace {

// A socket of `type` bound to a port of 127.0.0.1 that the system chose, with SO_REUSEADDR so that
// the process it is held for can bind the port beside it; -1 when it could not be made.
int bindSharedLoopbackPort(int type, quint16 *port)
{
    // Close-on-exec keeps the descriptor out of child processes, which would otherwise go on
    // holding the port after the holder has closed it.
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const int share = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // SO_REUSEADDR has to be set before the bind to count for it. The zeroed address asks for port
    // 0, so getsockname is needed to learn which port the system chose.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &share, sizeof(share)) != 0
        || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

} // namespace

OBKTest::HeldUdpPort::HeldUdpPort()
{
    quint16 port = 0;
    _fd = bindSharedLoopbackPort(SOCK_DGRAM, &port);
    if (_fd < 0) {
        return;
    }
    // Port 9 is the discard service's: no sender here binds it, so the connected holder matches
    // no datagram.
    sockaddr_in elsewhere{};
    elsewhere.sin_family = AF_INET;
    elsewhere.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    elsewhere.sin_port = htons(9);
    if (::connect(_fd, reinterpret_cast<sockaddr *>(&elsewhere), sizeof(elsewhere)) != 0) {
        ::close(_fd);
        _fd = -1;
        return;
    }
    // Set last, so port() stays 0 unless the socket is both bound and connected.
    _port = port;
}

OBKTest::HeldUdpPort::~HeldUdpPort()
{
    if (_fd >= 0) {
        ::close(_fd);
    }
}

OBKTest::HeldTcpPort::HeldTcpPort()
{
    quint16 port = 0;
    _fd = bindSharedLoopbackPort(SOCK_STREAM, &port);
    // No connect is needed as for UDP: a bound TCP socket that never listens takes no connections
    // from the server beside it.
    if (_fd >= 0) {
        _port = port;
    }
}

OBKTest::HeldTcpPort::~HeldTcpPort()
{
    if (_fd >= 0) {
        ::close(_fd);
    }
}

qint64 OBKTest::residentKiB()
{
    (void) malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QFile::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // The label's 6 characters are cut and the first word is kept: "VmRSS: 51200 kB" gives
            // 51200.
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

void OBKTest::setActiveVehicleNow(Vehicle *vehicle)
{
    OBKManualClock clock;
    // Declared after the clock, so it is destroyed first, while the clock it was given still
    // exists.
    const OBKClockScope scope(&clock);
    MultiVehicleManager::instance()->setActiveVehicle(vehicle);
    // Manual time moves only after the change has been asked for, and by exactly the delay between
    // the phases, so the second phase falls due without a real wait.
    clock.advance(MultiVehicleManager::kPhaseDelayMsecs);
}

bool OBKTest::ranInChild(const char *variable, const char *testClass, QByteArray *output)
{
    // This also ends the recursion: the child runs the same function and would otherwise start a
    // child of its own. A variable set to an empty value counts as set.
    if (qEnvironmentVariableIsSet(variable)) {
        return false;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(variable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QByteArray function = QTest::currentTestFunction();
    // Without Qt Test's crash handler a crash at the child's end shows as one, not as a hang.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--obk-class"), QLatin1String(testClass),
                                                          QStringLiteral("-nocrashhandler"), QLatin1String(function)});
    // A child still running after 240 s fails the case, and the QProcess destructor kills it on
    // return.
    const bool finished = child.waitForFinished(240000);
    const QByteArray out = child.readAll();
    if (output) {
        *output = out;
    }
    // The exit code alone would also accept a skipped case, so the output must hold the PASS line
    // of this very function.
    const QByteArray passed = "PASS   : " + QByteArray(testClass) + "::" + function + "()";
    // QVERIFY2 leaves its function with a plain return, which does not compile in one that returns
    // bool; the lambda gives it a void function to leave.
    [&] {
        QVERIFY2(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, out.constData());
        QVERIFY2(out.contains(passed), out.constData());
    }();
    // True even when a check above failed: the failure is already recorded, and the parent must
    // not go on with the child's part.
    return true;
}

#include "OBKTestHelpers.moc"
