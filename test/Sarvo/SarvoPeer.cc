#include "SarvoPeer.h"

#include "common/OBKTestHelpers.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>

SarvoPeer::SarvoPeer(QObject *parent)
    : QObject(parent)
{
    connect(&_process, &QProcess::readyReadStandardOutput, this, &SarvoPeer::_read);
}

SarvoPeer::~SarvoPeer()
{
    kill();
}

void SarvoPeer::kill()
{
    if (_process.state() == QProcess::NotRunning) {
        return;
    }
    _process.kill();
    (void)_process.waitForFinished(5000);
}

bool SarvoPeer::start(QString *error, const QString &tlsCert, const QString &tlsKey)
{
    QJsonObject config;
    if (!tlsCert.isEmpty()) {
        config.insert(QStringLiteral("tls"), QJsonObject{{QStringLiteral("cert"), tlsCert}, {QStringLiteral("key"), tlsKey}});
        _tls = true;
    }
    const QString peers = OBKTest::peersDir();
    _process.setWorkingDirectory(peers);
    _process.start(QStringLiteral("node"), {QDir(peers).filePath(QStringLiteral("sarvo.js")),
                                            QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact))});
    const QDeadlineTimer deadline(OBKTest::peerStartMs);
    if (!_process.waitForStarted(OBKTest::peerStartMs)) {
        *error = QStringLiteral("node did not start: %1").arg(_process.errorString());
        return false;
    }
    const QJsonObject listening = waitForEvent(QStringLiteral("listening"), {}, int(qMax<qint64>(1, deadline.remainingTime())));
    if (listening.isEmpty()) {
        *error = QStringLiteral("the stand-in did not listen: %1").arg(QString::fromUtf8(_process.readAllStandardError()));
        return false;
    }
    _port = quint16(listening.value(QStringLiteral("port")).toInt());
    return true;
}

QUrl SarvoPeer::apiUrl() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/api/v1/").arg(_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(_port));
}

QUrl SarvoPeer::socketUrl() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/socket.io/?EIO=4&transport=websocket")
                    .arg(_tls ? QStringLiteral("wss") : QStringLiteral("ws"))
                    .arg(_port));
}

void SarvoPeer::command(const QJsonObject &command)
{
    _process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    (void)waitForEvent(QStringLiteral("done"), {{QStringLiteral("do"), command.value(QStringLiteral("do"))}});
}

void SarvoPeer::route(const QString &method, const QString &path, int status, const QJsonValue &body,
                      const QJsonObject &headers)
{
    QJsonObject command{{QStringLiteral("do"), QStringLiteral("route")}, {QStringLiteral("method"), method},
                        {QStringLiteral("path"), path}, {QStringLiteral("status"), status},
                        {QStringLiteral("headers"), headers}};
    if (!body.isUndefined()) {
        command.insert(QStringLiteral("body"), body);
    }
    this->command(command);
}

void SarvoPeer::routeRaw(const QString &method, const QString &path, int status, const QString &raw)
{
    command({{QStringLiteral("do"), QStringLiteral("route")}, {QStringLiteral("method"), method},
             {QStringLiteral("path"), path}, {QStringLiteral("status"), status}, {QStringLiteral("raw"), raw}});
}

void SarvoPeer::emitEvent(const QString &event, const QJsonArray &args)
{
    command({{QStringLiteral("do"), QStringLiteral("emit")}, {QStringLiteral("event"), event}, {QStringLiteral("args"), args}});
}

void SarvoPeer::_read()
{
    while (_process.canReadLine()) {
        const QJsonObject event = QJsonDocument::fromJson(_process.readLine()).object();
        if (event.isEmpty()) {
            continue;
        }
        _events.append(event);
        _taken.append(false);
        emit eventReceived(event);
    }
}

QJsonObject SarvoPeer::waitForEvent(const QString &event, const QJsonObject &match, int timeoutMs)
{
    QSignalSpy spy(this, &SarvoPeer::eventReceived);
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        for (qsizetype i = 0; i < _events.size(); ++i) {
            const QJsonObject &candidate = _events.at(i);
            if (_taken.at(i) || candidate.value(QStringLiteral("event")).toString() != event) {
                continue;
            }
            bool matches = true;
            for (auto it = match.begin(); it != match.end() && matches; ++it) {
                matches = candidate.value(it.key()) == it.value();
            }
            if (matches) {
                _taken[i] = true;
                return candidate;
            }
        }
        if (deadline.hasExpired() || _process.state() == QProcess::NotRunning) {
            return {};
        }
        (void)spy.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

QString SarvoPeer::waitForFrame(const QString &prefix, int timeoutMs)
{
    QSignalSpy spy(this, &SarvoPeer::eventReceived);
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        for (qsizetype i = 0; i < _events.size(); ++i) {
            const QJsonObject &candidate = _events.at(i);
            if (!_taken.at(i) && candidate.value(QStringLiteral("event")).toString() == QLatin1String("frame")
                && candidate.value(QStringLiteral("text")).toString().startsWith(prefix)) {
                _taken[i] = true;
                return candidate.value(QStringLiteral("text")).toString();
            }
        }
        if (deadline.hasExpired() || _process.state() == QProcess::NotRunning) {
            return {};
        }
        (void)spy.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

QList<QJsonObject> SarvoPeer::events(const QString &event) const
{
    QList<QJsonObject> found;
    for (const QJsonObject &candidate : _events) {
        if (candidate.value(QStringLiteral("event")).toString() == event) {
            found.append(candidate);
        }
    }
    return found;
}

QStringList SarvoPeer::frames() const
{
    QStringList texts;
    for (const QJsonObject &frame : events(QStringLiteral("frame"))) {
        texts << frame.value(QStringLiteral("text")).toString();
    }
    return texts;
}
