#include "Utilities/OBKRecycledEvent.h"

#include "common/OBKTestMain.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>
#include <QtTest/QtTest>

namespace {

const auto kPingEvent = QEvent::Type(QEvent::User + 71);

// Posts the next event from inside the delivery of the last one, as the link and the vehicle's
// sender do, and notes where each event lived.
class Relay : public QObject
{
public:
    int remaining = 0;
    QSet<const void *> addresses;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != kPingEvent) {
            return QObject::event(event);
        }
        addresses.insert(event);
        if (--remaining > 0) {
            QCoreApplication::postEvent(this, new OBKRecycledEvent(kPingEvent));
        }
        return true;
    }
};

} // namespace

class OBKRecycledEventTest : public QObject
{
    Q_OBJECT

private slots:
    void postedEventsReuseTheirMemory();
};

void OBKRecycledEventTest::postedEventsReuseTheirMemory()
{
    // Qt deletes each delivered event through QEvent's virtual destructor: the block must come
    // back to the free list, so a long chain of posts lives in a couple of blocks.
    Relay relay;
    relay.remaining = 1000;
    QCoreApplication::postEvent(&relay, new OBKRecycledEvent(kPingEvent));
    QTRY_COMPARE_WITH_TIMEOUT(relay.remaining, 0, 60000);
    QVERIFY2(relay.addresses.size() <= 3, qPrintable(QString::number(relay.addresses.size())));

    const std::size_t kept = OBKRecycledEvent::keptBlockCount();
    QVERIFY(kept >= 1);
    QEvent *event = new OBKRecycledEvent(kPingEvent);
    QCOMPARE(OBKRecycledEvent::keptBlockCount(), kept - 1);
    QVERIFY(relay.addresses.contains(event));
    delete event;
    QCOMPARE(OBKRecycledEvent::keptBlockCount(), kept);
}

OBK_REGISTER_TEST(OBKRecycledEventTest);
#include "OBKRecycledEventTest.moc"
