/*
 * Runs a MessageIntervalManager against a scripted peer and checks both ends: the commands that
 * reach the peer, and the signals, rates and unsupported marks on the vehicle's side. How the peer
 * answers each command is fixed when it starts, so a test picks its answers first and then makes
 * its requests. Most tests then follow one order: wait for the peer's "acked" event, flush from
 * the peer so the answer is handled, and flush to the peer before counting what arrived there.
 */
#include "PeerVehicleFixture.h"
#include "common/OBKTestMain.h"

#include "Vehicle/MessageIntervalManager.h"
#include "mavlink_msg_message_interval.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Message rates as the scripted vehicle reports them over UDP (MESSAGE_INTERVAL), read with
// REQUEST_MESSAGE and changed with SET_MESSAGE_INTERVAL.
class MessageIntervalManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void reportedRates_data();
    void reportedRates();
    void refusedReadIsNotAskedAgain();
    void setThenRead_data();
    void setThenRead();
    void readWhileAnotherIsUnderWay();
    void refusedReadIsAskedOnceTheFirstEnds();
    void answerAfterManagerIsGone_data();
    void answerAfterManagerIsGone();
    void unansweredRequestsGoWithTheVehicle_data();
    void unansweredRequestsGoWithTheVehicle();

private:
    // Keys of acks are command numbers as text, "511" for setting an interval and "512" for
    // requesting a message; values say how the peer answers. The result is returned because a
    // QVERIFY in here would leave only this helper, so callers wrap the call in their own QVERIFY.
    bool startPeer(const QJsonObject &acks = {});

    std::unique_ptr<PeerVehicleFixture> _fixture;
};

void MessageIntervalManagerTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
}

void MessageIntervalManagerTest::cleanup()
{
    // Also fine after a test that has already reset the fixture itself, since resetting an empty
    // unique_ptr does nothing.
    _fixture.reset();
}

bool MessageIntervalManagerTest::startPeer(const QJsonObject &acks)
{
    QString error;
    if (!_fixture->start({{"acks", acks}}, &error)) {
        qWarning() << error;
        return false;
    }
    return true;
}

void MessageIntervalManagerTest::reportedRates_data()
{
    // Reports: [compid, message_id, interval_us]; expected signals: [compid, msgId, rate].
    QTest::addColumn<QJsonArray>("reports");
    QTest::addColumn<QJsonArray>("expected");

    // The rate is 1000000 / interval_us, here 1000000 / 100000 = 10. The repeated report changes
    // nothing and so must not signal again.
    QTest::newRow("100000 us is 10 Hz, told once")
        << QJsonArray{QJsonArray{1, 30, 100000}, QJsonArray{1, 30, 100000}} << QJsonArray{QJsonArray{1, 30, 10}};
    // An interval of -1 or 0 is no period to divide by; it is expected unchanged as the rate, and
    // each change between such values signals.
    QTest::newRow("disabled and unavailable pass through")
        << QJsonArray{QJsonArray{1, 30, 100000}, QJsonArray{1, 30, -1}, QJsonArray{1, 30, 0}}
        << QJsonArray{QJsonArray{1, 30, 10}, QJsonArray{1, 30, -1}, QJsonArray{1, 30, 0}};
    // Integer division: 1000000 / 3000000 gives 0 and 1000000 / 300000 gives 3. A very slow
    // message therefore reads as 0, the same value as a reported interval of 0.
    QTest::newRow("rates are truncated")
        << QJsonArray{QJsonArray{1, 24, 20000}, QJsonArray{1, 33, 3000000}, QJsonArray{1, 74, 300000}}
        << QJsonArray{QJsonArray{1, 24, 50}, QJsonArray{1, 33, 0}, QJsonArray{1, 74, 3}};
    // Component 2's first report signals although component 1 already has the same rate for
    // message 30; only its repeat is silent.
    QTest::newRow("each component has its own")
        << QJsonArray{QJsonArray{1, 30, 100000}, QJsonArray{2, 30, 100000}, QJsonArray{2, 30, 100000}}
        << QJsonArray{QJsonArray{1, 30, 10}, QJsonArray{2, 30, 10}};
}

void MessageIntervalManagerTest::reportedRates()
{
    QFETCH(QJsonArray, reports);
    QFETCH(QJsonArray, expected);
    QVERIFY(startPeer());
    Vehicle *vehicle = _fixture->vehicle();
    // Attached before the first report is sent, or that report's signal could be missed.
    QSignalSpy changed(vehicle, &Vehicle::mavlinkMsgIntervalsChanged);

    for (const QJsonValue &value : std::as_const(reports)) {
        const QJsonArray report = value.toArray();
        _fixture->peer().command(
            {{"do", "send"},
             {"name", "MESSAGE_INTERVAL"},
             {"compid", report[0]},
             {"fields", QJsonObject{{"message_id", report[1]}, {"interval_us", report[2]}}}});
    }
    QVERIFY(_fixture->flushFromPeer());

    QJsonArray seen;
    for (const QList<QVariant> &args : std::as_const(changed)) {
        seen.append(QJsonArray{args.at(0).toInt(), args.at(1).toInt(), args.at(2).toInt()});
    }
    // Comparing whole lists catches a missing, an extra and a reordered signal alike.
    QCOMPARE(seen, expected);
    const QJsonArray last = expected.last().toArray();
    // 99 is not among the expected rates, so getting the third argument back instead of a stored
    // rate fails here.
    QCOMPARE(vehicle->messageIntervalManager()->rate(uint8_t(last[0].toInt()), uint16_t(last[1].toInt()), 99),
             last[2].toInt());
}

void MessageIntervalManagerTest::refusedReadIsNotAskedAgain()
{
    QVERIFY(startPeer({{"512", "unsupported"}}));
    MessageIntervalManager *manager = _fixture->vehicle()->messageIntervalManager();

    manager->requestMessageInterval(1, 30);
    QVERIFY(!_fixture->peer().waitForEvent("acked", {{"command", MAV_CMD_REQUEST_MESSAGE}}).isEmpty());
    // The event only shows that the peer has answered; the mark can be checked once the answer is
    // handled on this side.
    QVERIFY(_fixture->flushFromPeer());
    QVERIFY(manager->isUnsupported(1, 30));
    QVERIFY(!manager->isUnsupported(1, 31));

    manager->requestMessageInterval(1, 30);
    manager->requestMessageInterval(1, 31);
    QVERIFY(_fixture->flushToPeer());
    const QList<QJsonObject> requests = _fixture->commandsAtPeer(MAV_CMD_REQUEST_MESSAGE);
    // One read of 30 from before the refusal and one of 31. A second read of 30 would raise the
    // count or take index 1.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(1).value("fields").toObject().value("param2").toInt(), 31);
}

void MessageIntervalManagerTest::setThenRead_data()
{
    QTest::addColumn<int>("rateHz");
    QTest::addColumn<QString>("setAck");
    QTest::addColumn<int>("intervalUs");
    QTest::addColumn<bool>("readBack");

    // The other direction of the same conversion: 1000000 / 5 = 200000, while 0 and -1 go out as
    // they are.
    QTest::newRow("5 Hz") << 5 << "accept" << 200000 << true;
    QTest::newRow("default rate") << 0 << "accept" << 0 << true;
    QTest::newRow("switched off") << -1 << "accept" << -1 << true;
    QTest::newRow("refused: no read") << 5 << "deny" << 200000 << false;
}

void MessageIntervalManagerTest::setThenRead()
{
    QFETCH(int, rateHz);
    QFETCH(QString, setAck);
    QFETCH(int, intervalUs);
    QFETCH(bool, readBack);
    // The read stays unanswered, so the checks rest on the commands sent and not on a reported
    // rate.
    QVERIFY(startPeer({{"511", setAck}, {"512", "silent"}}));

    _fixture->vehicle()->messageIntervalManager()->setMessageInterval(1, 30, rateHz);
    QVERIFY(!_fixture->peer().waitForEvent("acked", {{"command", MAV_CMD_SET_MESSAGE_INTERVAL}}).isEmpty());
    QVERIFY(_fixture->flushFromPeer());
    // The read back follows the answer to the set. Without this flush the refused row could pass
    // merely because a read had not arrived yet.
    QVERIFY(_fixture->flushToPeer());

    const QList<QJsonObject> sets = _fixture->commandsAtPeer(MAV_CMD_SET_MESSAGE_INTERVAL);
    QCOMPARE(sets.size(), 1);
    const QJsonObject set = sets.first().value("fields").toObject();
    QCOMPARE(set.value("param1").toInt(), 30);
    QCOMPARE(set.value("param2").toInt(), intervalUs);
    QCOMPARE(set.value("target_component").toInt(), 1);

    const QList<QJsonObject> reads = _fixture->commandsAtPeer(MAV_CMD_REQUEST_MESSAGE);
    QCOMPARE(reads.size(), readBack ? 1 : 0);
    if (readBack) {
        const QJsonObject read = reads.first().value("fields").toObject();
        // param1 names the message wanted back, param2 the message whose interval it should
        // report.
        QCOMPARE(read.value("param1").toInt(), int(MAVLINK_MSG_ID_MESSAGE_INTERVAL));
        QCOMPARE(read.value("param2").toInt(), 30);
    }
}

void MessageIntervalManagerTest::readWhileAnotherIsUnderWay()
{
    // Silence keeps the first read open while the second is asked.
    QVERIFY(startPeer({{"512", "silent"}}));
    MessageIntervalManager *manager = _fixture->vehicle()->messageIntervalManager();

    // The coordinator takes one MESSAGE_INTERVAL read per component at a time and refuses
    // the second at once; the vehicle never said it could not report that message.
    manager->requestMessageInterval(1, 30);
    manager->requestMessageInterval(1, 31);
    QVERIFY(!manager->isUnsupported(1, 31));
    QVERIFY(!manager->isUnsupported(1, 30));
}

// The coordinator refuses a second interval read of a component while the first runs; the
// manager asks for it again once the first has ended, so both rates come.
void MessageIntervalManagerTest::refusedReadIsAskedOnceTheFirstEnds()
{
    QString error;
    const QJsonObject defaults{{"30", 100000}, {"31", 200000}};
    QVERIFY2(_fixture->start({{"intervals", QJsonObject{{"defaults", defaults}}}}, &error), qPrintable(error));
    MessageIntervalManager *manager = _fixture->vehicle()->messageIntervalManager();

    manager->requestMessageInterval(1, 30);
    manager->requestMessageInterval(1, 31);
    // -2 stands for "nothing known yet", since -1 and 0 are rates that can be reported. Message 31
    // comes to 1000000 / 200000 = 5.
    QTRY_COMPARE_WITH_TIMEOUT(manager->rate(1, 31, -2), 5, 10000);
    QCOMPARE(manager->rate(1, 30, -2), 10);
    QVERIFY(!manager->isUnsupported(1, 31));
}

void MessageIntervalManagerTest::answerAfterManagerIsGone_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QJsonObject>("acks");

    QTest::newRow("read refused") << false << QJsonObject{{"512", "unsupported"}};
    QTest::newRow("set accepted") << true << QJsonObject{{"511", "accept"}, {"512", "silent"}};
}

void MessageIntervalManagerTest::answerAfterManagerIsGone()
{
    QFETCH(bool, set);
    QFETCH(QJsonObject, acks);
    QVERIFY(startPeer(acks));
    Vehicle *vehicle = _fixture->vehicle();

    // A second manager on the vehicle's queue and coordinator, gone before the answer.
    auto *manager = new MessageIntervalManager(vehicle, vehicle->mavCommandQueue(), vehicle->requestMessageCoordinator());
    if (set) {
        manager->setMessageInterval(1, 30, 5);
    } else {
        manager->requestMessageInterval(1, 30);
    }
    // Deleted before the test waits for the peer, so the answer finds the request still open and
    // its manager gone.
    delete manager;
    const int command = set ? MAV_CMD_SET_MESSAGE_INTERVAL : MAV_CMD_REQUEST_MESSAGE;
    QVERIFY(!_fixture->peer().waitForEvent("acked", {{"command", command}}).isEmpty());
    QVERIFY(_fixture->flushFromPeer());

    // The handler found no manager: no read after the set, nothing marked anywhere.
    QVERIFY(_fixture->flushToPeer());
    // In the read row the one request is the manager's own; in the set row any read would have
    // come from handling the answer.
    QCOMPARE(_fixture->commandsAtPeer(MAV_CMD_REQUEST_MESSAGE).size(), set ? 0 : 1);
    QVERIFY(!vehicle->messageIntervalManager()->isUnsupported(1, 30));
}

void MessageIntervalManagerTest::unansweredRequestsGoWithTheVehicle_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QJsonObject>("acks");
    // Number of reads at the peer when the vehicle goes: an unanswered set leads to none, an
    // accepted one to a single read.
    QTest::addColumn<int>("reads");

    QTest::newRow("read unanswered") << false << QJsonObject{{"512", "silent"}} << 1;
    QTest::newRow("set unanswered") << true << QJsonObject{{"511", "silent"}} << 0;
    QTest::newRow("read after set unanswered") << true << QJsonObject{{"511", "accept"}, {"512", "silent"}} << 1;
}

// The vehicle's coordinator and command queue drop what is in flight without calling the
// handlers; the leak checks of the address-checked build see a context left behind.
void MessageIntervalManagerTest::unansweredRequestsGoWithTheVehicle()
{
    QFETCH(bool, set);
    QFETCH(QJsonObject, acks);
    QFETCH(int, reads);
    QVERIFY(startPeer(acks));
    MessageIntervalManager *manager = _fixture->vehicle()->messageIntervalManager();

    if (set) {
        manager->setMessageInterval(1, 30, 5);
    } else {
        manager->requestMessageInterval(1, 30);
    }
    // Only an answered set has an acknowledgement to wait for, and it must be handled before the
    // read back goes out.
    if (acks.contains("511") && acks.value("511") != QLatin1String("silent")) {
        QVERIFY(!_fixture->peer().waitForEvent("acked", {{"command", MAV_CMD_SET_MESSAGE_INTERVAL}}).isEmpty());
        QVERIFY(_fixture->flushFromPeer());
    }
    QVERIFY(_fixture->flushToPeer());
    QCOMPARE(_fixture->commandsAtPeer(MAV_CMD_REQUEST_MESSAGE).size(), reads);
    // Destroyed here, with the request just counted still unanswered, rather than left to cleanup.
    _fixture.reset();
}

OBK_REGISTER_TEST(MessageIntervalManagerTest);
#include "MessageIntervalManagerTest.moc"
