/*
 * Runs the transmitter against a callback that returns _vector and reads back the frames that
 * reached the peer. The moment a frame is due depends on clock->advance(), but its delivery takes
 * real time, so expected frames are polled for with QTRY. Each test holds its transmitter as a
 * local, which ends it before cleanup() tears down the socket it was given.
 */
#include "Sarvo/SarvoCrsfTx.h"
#include "Sarvo/SarvoSocketClient.h"
#include "SarvoPeer.h"
#include "SarvoSessionFixture.h"

#include "Utilities/Time/OBKManualClock.h"
#include "common/OBKTestMain.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <limits>
#include <memory>

// The channel stream to a tower's radio, on a manual clock, through a real session with the
// service's stand-in.
class SarvoCrsfTxTest : public QObject, protected SarvoSessionFixture
{
    Q_OBJECT

private slots:
    // Runs before each data row too, so every row of interval() has its own connected session and
    // a full vector, whatever an earlier test left in _vector.
    void init();
    void cleanup();
    void interval_data();
    void interval();
    void changesAtFiftyHertz();
    void onlyFullVectors();
    void stopsWhenSessionDrops();

private:
    // Returns the argument objects of the joystick events from index `from` on. Take that index
    // from peer->frames().size() before advancing the clock, so that earlier traffic is not
    // counted.
    QList<QJsonObject> framesSince(qsizetype from) const;

    QList<int> _vector = QList<int>(32, 50);
};

void SarvoCrsfTxTest::init()
{
    QString error;
    QVERIFY2(setUp(&error), qPrintable(error));
    QVERIFY(connectSocket());
    _vector = QList<int>(32, 50);
}

void SarvoCrsfTxTest::cleanup()
{
    tearDown();
}

QList<QJsonObject> SarvoCrsfTxTest::framesSince(qsizetype from) const
{
    QList<QJsonObject> frames;
    const QStringList texts = peer->frames().mid(from);
    for (const QString &text : texts) {
        if (text.startsWith(QLatin1String(R"(42["tower:joystick_flow")"))) {
            // The text is "42" followed by a JSON array of event name and argument: mid(2) leaves
            // the array, and at(1) is the argument object.
            frames << QJsonDocument::fromJson(text.mid(2).toUtf8()).array().at(1).toObject();
        }
    }
    return frames;
}

void SarvoCrsfTxTest::interval_data()
{
    QTest::addColumn<double>("rateHz");
    QTest::addColumn<int>("intervalMs");

    QTest::newRow("10 Hz") << 10.0 << 100;
    QTest::newRow("50 Hz") << 50.0 << 20;
    // 1000 / 3 is 333.3, cut to whole milliseconds.
    QTest::newRow("3 Hz") << 3.0 << 333;
    // Interval 0 marks a rate that cannot be used; start() then returns false.
    QTest::newRow("zero") << 0.0 << 0;
    QTest::newRow("negative") << -5.0 << 0;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0;
    // 1000 / 1e-7 is 1e10 ms, beyond the 2147483647 an int can hold.
    QTest::newRow("too slow to time") << 1e-7 << 0;
}

void SarvoCrsfTxTest::interval()
{
    QFETCH(double, rateHz);
    QFETCH(int, intervalMs);
    SarvoCrsfTx tx(socket.get(), [this] { return _vector; }, QStringLiteral("T1"), rateHz);
    QCOMPARE(tx.intervalMs(), intervalMs);
    QCOMPARE(tx.start(), intervalMs > 0);
}

void SarvoCrsfTxTest::changesAtFiftyHertz()
{
    SarvoCrsfTx tx(socket.get(), [this] { return _vector; }, QStringLiteral("T1"), 50.0);
    QVERIFY(tx.start());
    const qsizetype before = peer->frames().size();
    for (int tick = 0; tick < 50; ++tick) {
        _vector[tick % 32] = tick % 2 ? 0 : 100;
        // The tick number makes each vector differ from the one before, so no frame can be a
        // heartbeat. At tick 31 it overwrites the value set just above, and the vector still
        // changes, from 30 to 31.
        _vector[31] = tick;
        clock->advance(20);
    }
    QTRY_COMPARE_WITH_TIMEOUT(framesSince(before).size(), 50, 10000);
    const QList<QJsonObject> frames = framesSince(before);
    for (int i = 0; i < frames.size(); ++i) {
        // Numbering starts at 0 with the first tick after start() and has no gaps.
        QCOMPARE(frames.at(i).value("seq").toInt(), i);
        QCOMPARE(frames.at(i).value("isHeartbeat").toBool(), false);
    }
}

void SarvoCrsfTxTest::onlyFullVectors()
{
    SarvoCrsfTx tx(socket.get(), [this] { return _vector; }, QStringLiteral("T1"), 10.0);
    QVERIFY(tx.start());
    const qsizetype before = peer->frames().size();
    clock->advance(100);
    _vector = QList<int>(31, 0);
    clock->advance(900);
    _vector = QList<int>(33, 0);
    // The three steps add up to 2100 ms, or 21 intervals at 10 Hz, yet just three frames are
    // expected. Sequence number 2 on the last one shows that skipped vectors use up no number.
    clock->advance(1100);
    // The first full vector, then two heartbeats of it: 31 and 33 values never go out.
    QTRY_COMPARE_WITH_TIMEOUT(framesSince(before).size(), 3, 10000);
    const QList<QJsonObject> frames = framesSince(before);
    QCOMPARE(frames.at(0).value("allFlow").toObject().value("all").toArray().size(), 32);
    QCOMPARE(frames.at(1).value("isHeartbeat").toBool(), true);
    QCOMPARE(frames.at(2).value("seq").toInt(), 2);
}

void SarvoCrsfTxTest::stopsWhenSessionDrops()
{
    SarvoCrsfTx tx(socket.get(), [this] { return _vector; }, QStringLiteral("T1"), 10.0);
    QSignalSpy failed(&tx, &SarvoCrsfTx::failed);
    QVERIFY(tx.start());
    peer->command({{"do", "drop"}});
    QTRY_COMPARE_WITH_TIMEOUT(socket->state(), SarvoSocketClient::Reconnecting, 10000);
    QVERIFY(!tx.running());
    // The reconnect delay runs on the manual clock as well; without this step the socket would
    // stay in Reconnecting.
    clock->advance(250);
    QTRY_COMPARE_WITH_TIMEOUT(socket->state(), SarvoSocketClient::Connected, 10000);
    const qsizetype before = peer->frames().size();
    // Nearly ten intervals pass on the new connection: a stopped stream does not start again by
    // itself, even though the socket is back.
    clock->advance(999);
    peer->command({{"do", "ping"}});
    QCOMPARE(framesSince(before).size(), 0);
    QVERIFY(!tx.running());
    // The session's own loss, not a refused frame: the control session resumes on its own.
    QCOMPARE(failed.count(), 0);
}

OBK_REGISTER_TEST(SarvoCrsfTxTest);
#include "SarvoCrsfTxTest.moc"
