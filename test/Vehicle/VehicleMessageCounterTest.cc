/*
 * Spells short MAVLink sequences as text, turns them into bare frames and feeds them in order to a
 * VehicleMessageCounter. The table-driven test compares the received total, the lost total and how
 * often count() returned true. The last of these tells one gap of eight from eight gaps of one.
 * The reset test drives the counter directly, because it has to check what survives between two
 * runs of frames.
 */
#include "common/OBKTestMain.h"

#include "MAVLink/MAVLinkCodec.h"
#include "Vehicle/VehicleMessageCounter.h"
#include "mavlink_msg_heartbeat.h"
#include "mavlink_msg_system_time.h"

#include <QtTest/QTest>

// The receive and loss counts of one vehicle, frame by frame.
class VehicleMessageCounterTest : public QObject
{
    Q_OBJECT

private slots:
    void lossCount_data();
    void lossCount();
    void resetKeepsTracking();
};

namespace {

// Frames written "kind compid:seq ...", kind h for HEARTBEAT and s for SYSTEM_TIME.
QList<mavlink_message_t> frames(const QString &text)
{
    QList<mavlink_message_t> list;
    for (const QString &item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The kind letter is cut off first, so "s1:255" leaves "1" and "255".
        const QStringList parts = item.mid(1).split(QLatin1Char(':'));
        mavlink_message_t message{};
        message.sysid = 1;
        message.msgid = item.startsWith(QLatin1Char('h')) ? MAVLINK_MSG_ID_HEARTBEAT : MAVLINK_MSG_ID_SYSTEM_TIME;
        message.compid = uint8_t(parts.at(0).toUInt());
        message.seq = uint8_t(parts.at(1).toUInt());
        list.append(message);
    }
    return list;
}

} // namespace

void VehicleMessageCounterTest::lossCount_data()
{
    QTest::addColumn<QString>("frames");
    QTest::addColumn<int>("received");
    QTest::addColumn<int>("lost");
    QTest::addColumn<int>("lossReports"); // counts that added to the loss

    // 250 to 255 are six missing numbers and 0 to 1 two more, so the gap is counted across the
    // wrap.
    QTest::newRow("expected 250, received 2: 8 lost") << "h1:249 s1:2" << 2 << 8 << 1;
    QTest::newRow("expected 255, received 255: none") << "h1:254 s1:255" << 2 << 0 << 0;
    QTest::newRow("after 255 comes 0") << "h1:254 s1:255 s1:0 s1:1" << 4 << 0 << 0;
    QTest::newRow("nothing before the first HEARTBEAT") << "s1:10 s1:90 s1:3 h1:4 s1:5" << 5 << 0 << 0;
    QTest::newRow("the first HEARTBEAT's component only") << "h1:0 s2:9 h2:40 s1:1 s1:3" << 5 << 1 << 1;
    // 1 is missing before 2, and 4 to 9 before 10: 1 + 6 = 7 in two reports.
    QTest::newRow("gaps add up") << "h1:0 s1:2 s1:3 s1:10" << 4 << 7 << 2;
}

void VehicleMessageCounterTest::lossCount()
{
    QFETCH(QString, frames);
    QFETCH(int, received);
    QFETCH(int, lost);
    QFETCH(int, lossReports);

    VehicleMessageCounter counter;
    int reports = 0;
    // The fetched string hides the function of the same name, hence the `::`.
    for (const mavlink_message_t &message : ::frames(frames)) {
        reports += counter.count(message) ? 1 : 0;
    }
    QCOMPARE(int(counter.received()), received);
    QCOMPARE(int(counter.lost()), lost);
    QCOMPARE(reports, lossReports);
}

void VehicleMessageCounterTest::resetKeepsTracking()
{
    VehicleMessageCounter counter;
    for (const mavlink_message_t &message : frames(QStringLiteral("h3:0 s3:5"))) {
        (void) counter.count(message);
    }
    // 1 to 4 are missing between 0 and 5.
    QCOMPARE(counter.lost(), 4u);
    counter.reset();
    QCOMPARE(counter.received(), 0u);
    QCOMPARE(counter.lost(), 0u);
    // Counting restarts at the next message of the tracked component, whatever its number; the
    // component itself stays tracked.
    QVERIFY(!counter.count(frames(QStringLiteral("s2:90")).first()));
    QVERIFY(!counter.count(frames(QStringLiteral("s3:40")).first()));
    QCOMPARE(counter.lost(), 0u);
    QVERIFY(counter.count(frames(QStringLiteral("s3:43")).first()));
    // Only 41 and 42 count; the jump from 5 to 40 spans the reset.
    QCOMPARE(counter.lost(), 2u);
    QCOMPARE(counter.trackedComponentId(), uint8_t(3));
    // The frame of component 2 is received too, though it is not tracked for loss.
    QCOMPARE(counter.received(), 3u);
}

OBK_REGISTER_TEST(VehicleMessageCounterTest);
#include "VehicleMessageCounterTest.moc"
