#pragma once

#include "common/ScriptedVehicle.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>

// The remote-operations service's stand-in: test/peers/sarvo.js in a child process on
// 127.0.0.1, REST under /api/v1 and the Socket.IO session at /socket.io/. It reports every
// request and frame; commands script its answers (see the script's header). The child process
// and its JSON lines are the scripted vehicle's.
class SarvoPeer : public QObject
{
    Q_OBJECT

public:
    explicit SarvoPeer(QObject *parent = nullptr);

    // tlsCert/tlsKey: serve https and wss with that certificate.
    bool start(QString *error, const QString &tlsCert = {}, const QString &tlsKey = {});
    quint16 port() const { return _script.port(); }
    QUrl apiUrl() const;
    QUrl socketUrl() const;

    // Sends the command and waits until the peer has applied it.
    void command(const QJsonObject &command);
    void route(const QString &method, const QString &path, int status, const QJsonValue &body,
               const QJsonObject &headers = {});
    void routeRaw(const QString &method, const QString &path, int status, const QString &raw);
    void emitEvent(const QString &event, const QJsonArray &args);

    QJsonObject waitForEvent(const QString &event, const QJsonObject &match = {}, int timeoutMs = 10000)
    {
        return _script.waitForEvent(event, match, timeoutMs);
    }
    // The next client frame that starts with `prefix`.
    QString waitForFrame(const QString &prefix, int timeoutMs = 10000);
    // The next client frame that holds `text` anywhere (an event sent with an ack id has one in
    // front of its name).
    QString waitForFrameWith(const QString &text, int timeoutMs = 10000);
    QList<QJsonObject> events(const QString &event) const { return _script.events(event); }
    QStringList frames() const;
    void kill() { _script.kill(); }

private:
    ScriptedVehicle _script;
    bool _tls = false;
};
