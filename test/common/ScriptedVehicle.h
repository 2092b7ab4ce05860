#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QProcess>

#include <functional>

// A scripted vehicle for the tests: test/peers/vehicle.js (node-mavlink) in a child process,
// listening on 127.0.0.1 over UDP or TCP, or on a serial device, on one link or several. The configuration and commands are the JSON objects
// that vehicle.js describes; its reports arrive as events.
class ScriptedVehicle : public QObject
{
    Q_OBJECT

public:
    explicit ScriptedVehicle(QObject *parent = nullptr);
    // Ends the peer.
    ~ScriptedVehicle() override;

    // Another script of test/peers that speaks the same way (JSON configuration, JSON lines),
    // e.g. "ntrip-caster.js"; set before start().
    void setScript(const QString &fileName) { _script = fileName; }

    // Starts the peer and waits (bounded) for its "listening" report. False with the reason
    // in *error.
    bool start(const QJsonObject &config, QString *error);
    // The local port of the first link, or of link `link` (0 for a serial link).
    quint16 port() const { return _port; }
    quint16 port(int link) const { return quint16(_linkPorts.value(link)); }

    // One command on the peer's stdin, e.g. {"do": "arm"}.
    void command(const QJsonObject &command);

    // The first event of that name whose fields include all of `match`, not returned before;
    // waits for it with a bound. Empty when none came.
    QJsonObject waitForEvent(const QString &event, const QJsonObject &match = {}, int timeoutMs = 10000);
    // The same for the first untaken event that `accept` takes.
    QJsonObject waitForEvent(const std::function<bool(const QJsonObject &)> &accept, int timeoutMs = 10000);
    // Every event of that name (and match) so far.
    QList<QJsonObject> events(const QString &event, const QJsonObject &match = {}) const;

    // Ends the peer at once, as a crash would.
    void kill();

signals:
    void eventReceived(const QJsonObject &event);

private:
    void _readEvents();
    static bool _matches(const QJsonObject &event, const QString &name, const QJsonObject &match);

    QProcess _process;
    QString _script = QStringLiteral("vehicle.js");
    QList<QJsonObject> _events;
    QList<bool> _taken;
    quint16 _port = 0;
    QList<int> _linkPorts;
};
