// The remote-operations protocol's hot paths: one 300-byte Socket.IO event encoded and decoded,
// an oversize frame refused (by its length alone, so as fast for 1 MB as for 1 KB), the 32-channel
// stream at 50 Hz over a real WebSocket on loopback (intervals at the receiving end against the
// 20 ms period), and one HID input report decoded. Prints medians of rounds. Run pinned
// (taskset -c N) on a quiet machine: the stream's jitter is the machine's.
//
//   bench_SarvoProtocol [rounds] [stream seconds]

#include "Sarvo/SarvoCrsfTx.h"
#include "Sarvo/SarvoEngineCodec.h"
#include "Sarvo/SarvoHidLayout.h"
#include "Sarvo/SarvoSocketClient.h"

#include "common/BenchHome.h"
#include "common/BenchTiming.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtNetwork/QHostAddress>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketServer>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// X and Y of 0..255, then eight buttons, in a game pad's application collection.
const QByteArray kGamepad = QByteArray::fromHex("05010905a10109300931150026ff007508950281020509190129082501750195088102c0");

// Just enough of a server for one client: the open packet, the namespace confirmation, answers to
// the application pings, and the arrival time of every channel frame.
class StreamSink : public QObject
{
public:
    StreamSink()
    {
        _server.listen(QHostAddress::LocalHost, 0);
        connect(&_server, &QWebSocketServer::newConnection, this, [this] {
            QWebSocket *client = _server.nextPendingConnection();
            client->setParent(this);
            client->sendTextMessage(QStringLiteral(
                R"(0{"sid":"b1","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000})"));
            connect(client, &QWebSocket::textMessageReceived, this, [this, client](const QString &text) {
                if (text.startsWith(QLatin1String("40"))) {
                    client->sendTextMessage(QStringLiteral(R"(40{"sid":"n1"})"));
                } else if (text.contains(QLatin1String("tower:joystick_flow"))) {
                    arrivals.append(msecs(_clock));
                } else if (text.endsWith(QLatin1String(R"(["ping"])"))) {
                    // Unanswered application pings would end the session after a few seconds.
                    client->sendTextMessage(QStringLiteral("43") + text.mid(2, text.indexOf(QLatin1Char('[')) - 2) + QStringLiteral("[]"));
                }
            });
        });
        _clock.start();
    }

    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/socket.io/?EIO=4&transport=websocket").arg(_server.serverPort())); }

    QList<double> arrivals;

private:
    QWebSocketServer _server{QStringLiteral("bench"), QWebSocketServer::NonSecureMode};
    QElapsedTimer _clock;
};

template <typename Step>
double microsecondsEach(int rounds, int repeats, Step step)
{
    std::vector<double> perRound;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < repeats; ++i) {
            step(i);
        }
        perRound.push_back(msecs(timer) * 1000.0 / repeats);
    }
    return median(perRound);
}

} // namespace

int main(int argc, char *argv[])
{
    BenchHome home;
    QCoreApplication app(argc, argv);
    BenchHome::nameApplication(QStringLiteral("bench_SarvoProtocol"));
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const int streamSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    constexpr qint64 kMaxPayload = 1000000;

    SarvoEnginePacket event;
    event.type = SarvoEnginePacket::SocketEvent;
    event.hasAckId = true;
    event.ackId = 17;
    QJsonArray all;
    for (int channel = 0; channel < 32; ++channel) {
        all.append(1000 + channel * 31);
    }
    event.payload = QJsonArray{QStringLiteral("tower:joystick_flow"),
                               QJsonObject{{"tower_id", "T1"}, {"allFlow", QJsonObject{{"all", all}}}, {"seq", 123456},
                                           {"isHeartbeat", false}, {"useSequence", true}, {"pad", QString(26, QLatin1Char('p'))}}};
    const QByteArray frame = SarvoEngineCodec::encodePacket(event, kMaxPayload).bytes;
    std::printf("event of %lld bytes\n", static_cast<long long>(frame.size()));
    qsizetype sink = 0;
    const double encode = microsecondsEach(rounds, 2000, [&](int) { sink += SarvoEngineCodec::encodePacket(event, kMaxPayload).bytes.size(); });
    const double decode = microsecondsEach(rounds, 2000, [&](int) { sink += SarvoEngineCodec::decodeFrame(frame, false, kMaxPayload).namespaceName.size(); });
    std::printf("codec: encode %.2f us, decode %.2f us an event (goal < 10 us)\n", encode, decode);

    // Not JSON past the first byte: only a length check can refuse it this fast.
    for (const qsizetype size : {qsizetype(1001), qsizetype(kMaxPayload + 1)}) {
        const QByteArray over = "42" + QByteArray(size - 2, '[');
        const qint64 limit = size - 1;
        const double refused = microsecondsEach(rounds, 2000, [&](int) { sink += int(SarvoEngineCodec::decodeFrame(over, false, limit).error); });
        std::printf("oversize frame of %lld bytes refused: %.3f us\n", static_cast<long long>(size), refused);
    }

    SarvoHidLayout layout;
    if (!parseHidReportDescriptor(layout, kGamepad)) {
        std::fprintf(stderr, "the game pad descriptor did not parse\n");
        return 1;
    }
    QList<QByteArray> reports;
    for (int i = 0; i < 256; ++i) {
        const char bytes[] = {char(i), char(255 - i), char(i * 7)};
        reports.append(QByteArray(bytes, sizeof bytes));
    }
    const double hid = microsecondsEach(rounds, 10000, [&](int i) { sink += decodeHidReport(layout, reports.at(i % reports.size())); });
    std::printf("HID report: %.3f us (goal < 5 us)\n", hid);

    StreamSink server;
    SarvoSocketClient socket(server.url(), QStringLiteral("o1"));
    socket.connectToServer();
    runEventLoop(10000, [&] { return socket.state() == SarvoSocketClient::Connected && socket.namespaceConnected(); });
    if (!socket.namespaceConnected()) {
        std::fprintf(stderr, "the socket did not connect\n");
        return 1;
    }
    int moved = 0;
    SarvoCrsfTx tx(&socket, [&moved] { return QList<int>(32, 1000 + (++moved % 1000)); }, QStringLiteral("T1"), 50.0);
    if (!tx.start()) {
        std::fprintf(stderr, "the stream did not start\n");
        return 1;
    }
    runEventLoop(streamSeconds * 1000, [] { return false; }, 100);
    tx.stop();
    QList<double> deviations;
    for (qsizetype i = 1; i < server.arrivals.size(); ++i) {
        deviations.append(std::abs(server.arrivals.at(i) - server.arrivals.at(i - 1) - tx.intervalMs()));
    }
    const Stats jitter = stats(deviations);
    std::printf("50 Hz stream: %lld frames in %d s, interval deviation median %.3f ms, p95 %.3f ms (goal p95 within 2 ms)\n",
                static_cast<long long>(server.arrivals.size()), streamSeconds, jitter.median, jitter.p95);
    return sink == 0 ? 1 : 0;
}
