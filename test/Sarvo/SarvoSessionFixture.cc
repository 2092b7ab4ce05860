/*
 * Builds the recorder, the clock, the peer and the two clients in the order they depend on each
 * other, and takes them down again. The helpers work on these objects without null checks, so they
 * need a setUp() that returned true. Session time moves only through the manual clock, while the
 * deadlines set here bound real network traffic.
 */
#include "SarvoSessionFixture.h"

#include "Sarvo/SarvoApiClient.h"
#include "Sarvo/SarvoSocketClient.h"
#include "SarvoPeer.h"

#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "common/LogLineRecorder.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

SarvoSessionFixture::SarvoSessionFixture() = default;

SarvoSessionFixture::~SarvoSessionFixture()
{
    tearDown();
}

bool SarvoSessionFixture::setUp(QString *error)
{
    QLoggingCategory::setFilterRules(QStringLiteral("Sarvo.debug=true"));
    log = std::make_unique<LogLineRecorder>(QStringLiteral("Sarvo"));
    clock = std::make_unique<OBKManualClock>();
    scope = std::make_unique<OBKClockScope>(clock.get());
    peer = std::make_unique<SarvoPeer>();
    // On failure the two clients stay null, and what was already built stays until tearDown().
    if (!peer->start(error)) {
        return false;
    }
    api = std::make_unique<SarvoApiClient>(peer->apiUrl());
    socket = std::make_unique<SarvoSocketClient>(peer->socketUrl(), QStringLiteral("o1"));
    return true;
}

void SarvoSessionFixture::tearDown()
{
    // Clients go before the peer they talk to, and the scope before the clock it was given. A
    // second call finds null pointers and does nothing.
    socket.reset();
    api.reset();
    peer.reset();
    scope.reset();
    clock.reset();
    if (log) {
        log.reset();
        QLoggingCategory::setFilterRules(QString());
    }
}

bool SarvoSessionFixture::connectSocket()
{
    QSignalSpy changed(socket.get(), &SarvoSocketClient::stateChanged);
    socket->connectToServer();
    const QDeadlineTimer deadline(10000);
    // A wait may end on a state other than Connected, so the state is read again and the next wait
    // gets only the time left, at least 1 ms.
    while (socket->state() != SarvoSocketClient::Connected && !deadline.hasExpired()) {
        (void)changed.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return socket->state() == SarvoSocketClient::Connected;
}

bool SarvoSessionFixture::advanceLive(SarvoSocketClient &socket, OBKManualClock &clock, int ms)
{
    QSignalSpy acked(&socket, &SarvoSocketClient::applicationPingAcknowledged);
    // With ms = 2500 this makes two steps of 1000, each waiting for its acknowledgement; the
    // remaining 500 follow without a wait.
    for (; ms >= 1000; ms -= 1000) {
        const qsizetype before = acked.count();
        clock.advance(1000);
        if (!QTest::qWaitFor([&] { return acked.count() > before; }, 10000)) {
            return false;
        }
    }
    clock.advance(ms);
    return true;
}

QJsonObject SarvoSessionFixture::nextRequest(const QString &method)
{
    QJsonObject request = peer->waitForEvent(QStringLiteral("request"), {{QStringLiteral("method"), method}});
    // "json" is inserted in any case, as an empty object when the body does not parse.
    request.insert(QStringLiteral("json"), QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8()).object());
    return request;
}

QJsonArray SarvoSessionFixture::nextEvent(const QString &name)
{
    for (;;) {
        const QString frame = peer->waitForFrame(QStringLiteral("42"));
        if (frame.isEmpty()) {
            return {};
        }
        // Cuts the prefix before the array: `42["a",{"b":1}]` becomes `["a",{"b":1}]`, and without
        // the name `[{"b":1}]` is returned. Frames of other events are passed over.
        QJsonArray arguments = QJsonDocument::fromJson(frame.mid(frame.indexOf(QLatin1Char('['))).toUtf8()).array();
        if (arguments.first().toString() == name) {
            arguments.removeFirst();
            return arguments;
        }
    }
}
