/*
 * Runs the scripted server as a python3 child process and learns its port from the line the child
 * prints, so url() is of use only after start() has returned true. The destructor calls stop(),
 * which kills a child that is still running.
 */
#include "OBKHttpTestServer.h"

#include "common/OBKTestHelpers.h"

#include <QtCore/QDebug>

OBKHttpTestServer::~OBKHttpTestServer()
{
    stop();
}

bool OBKHttpTestServer::start(const QString &certFile, const QString &keyFile)
{
    QStringList args {QStringLiteral(OBK_TEST_SOURCE_DIR "/Utilities/Network/scripted_http_server.py")};
    _tls = !certFile.isEmpty();
    if (_tls) {
        args << QStringLiteral("--tls") << certFile << keyFile;
    }
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _process.start(QStringLiteral("python3"), args);
    QString error;
    const QByteArray line = OBKTest::waitForPeerLine(_process, "PORT ", OBKTest::peerStartMs, &error);
    if (line.isEmpty()) {
        qWarning() << "HTTP test server:" << error;
        return false;
    }
    // Skips the five characters of "PORT ", so "PORT 8080" gives 8080. Text that is not a number
    // gives 0, which is reported as a failed start.
    _port = static_cast<quint16>(line.mid(5).toUInt());
    return _port != 0;
}

void OBKHttpTestServer::stop()
{
    if (_process.state() != QProcess::NotRunning) {
        _process.kill();
        _process.waitForFinished(5000);
    }
}

void OBKHttpTestServer::setStaticRoot(const QString &folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OBK_HTTP_STATIC_ROOT"), folder);
    _process.setProcessEnvironment(environment);
}

QString OBKHttpTestServer::url(const QString &path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(_port).arg(path);
}
