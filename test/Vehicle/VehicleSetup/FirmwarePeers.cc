/*
 * Starts the external processes the firmware tests talk to and reports when they are ready. Each
 * start function launches python or socat and then waits for a known line of output, so a true
 * result means that the peer can be used at once. The destructors kill the processes and wait for
 * them, which keeps a failed test from leaving any behind.
 */
#include "FirmwarePeers.h"

#include "common/OBKTestHelpers.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QUuid>

namespace FirmwarePeers {

// The system's interpreter: a version manager's shim on PATH costs seconds per start.
static const QString kPython = QStringLiteral("/usr/bin/python3");

QString peerScript(const QString &name)
{
    return QDir(QStringLiteral(OBK_TEST_SOURCE_DIR "/peers")).filePath(name);
}

bool makeFirmware(const QStringList &arguments, QString *error)
{
    QProcess process;
    process.start(kPython, QStringList{peerScript(QStringLiteral("make_firmware.py"))} + arguments);
    // waitForFinished() is false both on a timeout and when the interpreter could not start. The
    // exit status is checked as well, since the exit code means nothing after a crash.
    if (!process.waitForFinished(OBKTest::peerStartMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error) {
            *error = QStringLiteral("make_firmware.py %1 failed: %2").arg(arguments.join(QLatin1Char(' ')),
                                                                         QString::fromUtf8(process.readAllStandardError()));
        }
        return false;
    }
    return true;
}

// Calls the script's own image_bytes(), so the expected bytes and those in the firmware files come
// from the same code. A timeout gives an empty array.
QByteArray imageBytes(int size, int seed)
{
    QProcess process;
    const QString code = QStringLiteral("import sys; sys.path.insert(0, '%1'); import make_firmware; "
                                        "sys.stdout.buffer.write(make_firmware.image_bytes(%2, %3))")
                             .arg(QStringLiteral(OBK_TEST_SOURCE_DIR "/peers"))
                             .arg(size)
                             .arg(seed);
    process.start(kPython, {QStringLiteral("-c"), code});
    if (!process.waitForFinished(OBKTest::peerStartMs)) {
        return {};
    }
    return process.readAllStandardOutput();
}

BootloaderPeer::BootloaderPeer() = default;

BootloaderPeer::~BootloaderPeer()
{
    // _dir is declared first and so destroyed last, after both processes that use its files have
    // ended.
    _peer.kill();
    (void) _peer.waitForFinished(5000);
    _socat.kill();
    (void) _socat.waitForFinished(5000);
}

bool BootloaderPeer::start(const QStringList &options, QString *error)
{
    if (!_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // Unique names: a serial port's lock file is named after the port.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(8);
    // Id128 has neither braces nor dashes, so the tag is eight hex digits, as in ttyObkB3f2a91c0.
    _programEnd = _dir.filePath(QStringLiteral("ttyObkB%1").arg(tag));
    _peerEnd = _dir.filePath(QStringLiteral("ttyObkQ%1").arg(tag));
    // The pair must exist before the peer starts, because the peer is given _peerEnd as its port.
    if (!OBKTest::startPtyPair(_socat, _programEnd, _peerEnd, error)) {
        return false;
    }
    _peer.setProcessChannelMode(QProcess::SeparateChannels);
    // Without -u python would hold back its output to a pipe, and the ready line might not arrive
    // in time.
    _peer.start(kPython, QStringList{QStringLiteral("-u"), peerScript(QStringLiteral("bootloader.py")),
                                                       QStringLiteral("--port"), _peerEnd, QStringLiteral("--dump"), dumpPath()} +
                                               options);
    return !OBKTest::waitForPeerLine(_peer, "ready", OBKTest::peerStartMs, error).isEmpty();
}

bool BootloaderPeer::waitForReboot()
{
    QDeadlineTimer deadline(OBKTest::peerStartMs);
    while (!deadline.hasExpired()) {
        if (_peer.canReadLine()) {
            const QByteArray line = _peer.readLine();
            _output += line;
            if (line.contains("rebooted")) {
                return true;
            }
            continue;
        }
        // Reached only when no full line is left to read. The process may have ended with an
        // unfinished last line, so the rest is taken whole and all the collected output is
        // searched.
        if (_peer.state() == QProcess::NotRunning) {
            _output += _peer.readAll();
            return _output.contains("rebooted");
        }
        // Waits in slices of at most 1000 ms, so that the process state is looked at again; with
        // 300 ms left it waits 300.
        _peer.waitForReadyRead(int(std::min<qint64>(1000, deadline.remainingTime())));
    }
    return false;
}

HttpServer::HttpServer() = default;

HttpServer::~HttpServer()
{
    _server.kill();
    (void) _server.waitForFinished(5000);
}

bool HttpServer::start(const QString &folder, QString *error)
{
    _server.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system choose a free port, which is then known only from the server's first
    // line.
    _server.start(kPython, {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                                              QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                                              folder, QStringLiteral("0")});
    const QByteArray line = OBKTest::waitForPeerLine(_server, "Serving HTTP", OBKTest::peerStartMs, error);
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("port (\\d+)")).match(QString::fromUtf8(line));
    if (!match.hasMatch()) {
        // An error already set by the wait is kept, as it says more than the empty line would.
        if (error && error->isEmpty()) {
            *error = QStringLiteral("http.server said: %1").arg(QString::fromUtf8(line));
        }
        return false;
    }
    _port = quint16(match.captured(1).toUInt());
    return _port != 0;
}

QString HttpServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

} // namespace FirmwarePeers
