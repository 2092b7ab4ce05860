#include "Sarvo/SarvoSocketClient.h"

#include "common/OBKTestMain.h"
#include "common/ScriptedVehicle.h"

#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The Socket.IO session against a stock socket.io 4.8 server (test/peers/socketio-server.js) with
// the short heartbeat of the hardest case, on the real clock: the client joins its rooms, keeps
// its application ping going, answers ten of the server's pings without being dropped, gets its
// acknowledgements and the events sent to its room.
class SarvoStockServerTest : public QObject
{
    Q_OBJECT

private slots:
    void sessionWithStockServer();
};

void SarvoStockServerTest::sessionWithStockServer()
{
    ScriptedVehicle server;
    server.setScript(QStringLiteral("socketio-server.js"));
    QString error;
    QVERIFY2(server.start({{"pingInterval", 300}, {"pingTimeout", 200}}, &error), qPrintable(error));

    SarvoSocketClient client(QUrl(QStringLiteral("ws://127.0.0.1:%1/socket.io/?EIO=4&transport=websocket").arg(server.port())),
                             QStringLiteral("o1"));
    QSignalSpy pinged(&client, &SarvoSocketClient::applicationPingAcknowledged);
    QSignalSpy events(&client, &SarvoSocketClient::eventReceived);
    QVERIFY(client.subscribe(QStringLiteral("towers:new")));
    client.connectToServer();
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), SarvoSocketClient::Connected, 10000);
    QVERIFY(!server.waitForEvent(QStringLiteral("connection")).isEmpty());
    for (const QString &room : {QStringLiteral("organization_o1"), QStringLiteral("towers:auth")}) {
        const QJsonObject join = server.waitForEvent(QStringLiteral("client-event"), {{"name", "join"}});
        QCOMPARE(join.value("args").toArray(), (QJsonArray{QJsonObject{{"room", room}}}));
    }

    for (int pong = 0; pong < 10; ++pong) {
        QVERIFY2(!server.waitForEvent(QStringLiteral("pong")).isEmpty(), qPrintable(QString::number(pong)));
    }
    QCOMPARE(client.state(), SarvoSocketClient::Connected);
    QVERIFY(server.events(QStringLiteral("disconnect")).isEmpty());
    QVERIFY(pinged.count() > 0 || pinged.wait(10000));
    QCOMPARE(server.waitForEvent(QStringLiteral("client-event"), {{"name", "ping"}}).value("ack").toBool(), true);

    QSignalSpy acked(&client, &SarvoSocketClient::acknowledgementReceived);
    const qint64 id = client.emitWithAck(QStringLiteral("towers:hw_control"), QJsonObject{{"tower_id", "T1"}, {"cmd", "stop_radio"}}, 5000);
    QVERIFY(acked.wait(10000));
    QCOMPARE(acked.first().at(0).toLongLong(), id);
    QCOMPARE(acked.first().at(2).toJsonValue(), QJsonValue(QJsonArray{QJsonObject{{"status", "ok"}}}));

    server.command({{"do", "emit"}, {"room", "towers:auth"}, {"event", "towers:new"}, {"args", QJsonArray{QJsonObject{{"tower_id", "T1"}}}}});
    QTRY_COMPARE_WITH_TIMEOUT(events.count(), 1, 10000);
    QCOMPARE(events.first().at(0).toString(), QStringLiteral("towers:new"));
    QCOMPARE(events.first().at(1).toJsonArray(), (QJsonArray{QJsonObject{{"tower_id", "T1"}}}));

    // A normal WebSocket close ends it, with no namespace goodbye before it.
    client.disconnectFromServer();
    QCOMPARE(server.waitForEvent(QStringLiteral("disconnect")).value("reason").toString(), QStringLiteral("transport close"));
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), SarvoSocketClient::Disconnected, 10000);
}

OBK_REGISTER_TEST(SarvoStockServerTest);
#include "SarvoStockServerTest.moc"
