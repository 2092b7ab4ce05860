/*
 * Runs a throwaway web server over a temporary directory so a test can decide what the program
 * downloads. start() has to succeed first, because origin() and useForFrameParams() are built from
 * the port it finds; the put methods write into the served directory and can be called at any
 * time.
 */
#include "FrameParamsServer.h"

#include "common/OBKTestHelpers.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>

FrameParamsServer::~FrameParamsServer()
{
    // A child still running is killed and waited for, so it is gone before _server and then _root
    // are destroyed.
    if (_server.state() != QProcess::NotRunning) {
        _server.kill();
        _server.waitForFinished(OBKTest::peerStartMs);
    }
}

bool FrameParamsServer::start()
{
    if (!_root.isValid()) {
        return false;
    }
    _server.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system pick a free port, and -u stops Python from buffering the line that
    // names it.
    _server.start(QStringLiteral("python3"), {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                                             QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                                             _root.path(), QStringLiteral("0")});
    QString error;
    const QByteArray line = OBKTest::waitForPeerLine(_server, "Serving HTTP", OBKTest::peerStartMs, &error);
    // A line containing "port 43210" gives _port 43210; without a match the start counts as
    // failed.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("port (\\d+)")).match(QString::fromUtf8(line));
    if (!match.hasMatch()) {
        qWarning() << "http.server did not start:" << error << line;
        return false;
    }
    _port = quint16(match.captured(1).toUInt());
    return _port != 0;
}

QString FrameParamsServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

bool FrameParamsServer::putFile(const QString &path, const QByteArray &contents)
{
    const QString file = _root.filePath(path);
    // QSaveFile does not create missing directories, so they are made first.
    QDir().mkpath(QFileInfo(file).path());
    // Replaced whole: a page polling the file never reads it half written.
    QSaveFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(contents) == contents.size() && out.commit();
}

bool FrameParamsServer::putApiAnswer(const QString &name, const QString &downloadUrl)
{
    // The query the page adds is not part of the file name http.server looks for.
    const QJsonObject answer{{"name", QFileInfo(name).fileName()}, {"download_url", downloadUrl}};
    return putFile(QStringLiteral("repos/ArduPilot/ardupilot/contents/Tools/Frame_params/") + name,
                   QJsonDocument(answer).toJson());
}

void FrameParamsServer::useForFrameParams() const
{
    // Before start() the port is still 0, and so would be the one in these addresses.
    qputenv("OBK_FRAME_PARAMS_API_URL", origin().toUtf8());
    qputenv("OBK_FRAME_PARAMS_FILE_HOST", origin().toUtf8());
}
