#pragma once

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <memory>

class LogLineRecorder;
class OBKClockScope;
class OBKManualClock;
class SarvoApiClient;
class SarvoPeer;
class SarvoSocketClient;

// What the session tests share: "Sarvo" debug lines recorded, every wait of the clients on a
// manual clock, the service's stand-in on 127.0.0.1, and a REST and a socket client on it
// (organisation "o1"). The network runs on real sockets.
class SarvoSessionFixture
{
public:
    SarvoSessionFixture();
    ~SarvoSessionFixture();

    // False, with the reason, when the stand-in did not start.
    bool setUp(QString *error);
    void tearDown();
    // Connects the socket client and waits (bounded) until it is connected.
    bool connectSocket();
    // Moves the clock in steps of the application ping's period, letting the stand-in answer
    // each ping: one large step would time the pings out and drop the session.
    bool advanceLive(int ms) { return advanceLive(*socket, *clock, ms); }
    static bool advanceLive(SarvoSocketClient &socket, OBKManualClock &clock, int ms);
    // The next request of that method, with its body parsed into "json".
    QJsonObject nextRequest(const QString &method);
    // The event's arguments, from the next client frame that carries it; empty when none came.
    QJsonArray nextEvent(const QString &name);

    std::unique_ptr<OBKManualClock> clock;
    std::unique_ptr<OBKClockScope> scope;
    std::unique_ptr<LogLineRecorder> log;
    std::unique_ptr<SarvoPeer> peer;
    std::unique_ptr<SarvoApiClient> api;
    std::unique_ptr<SarvoSocketClient> socket;
};
