#include "Comms/LinkWorker.h"
#include "Comms/ThreadedLink.h"
#include "Comms/UDPConfiguration.h"
#include "common/OBKTestMain.h"

#include <QtCore/QPointer>
#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtTest/QTest>

#include <memory>

// The worker thread of a link whose stop gave up waiting: it is still ended and deleted, with
// its worker, although no event loop is left to run a deferred delete.
class ThreadedLinkTest : public QObject
{
    Q_OBJECT

private slots:
    void abandonedWorkerIsEndedAndDeleted();
};

namespace {

class IdleWorker : public LinkWorker
{
public:
    bool isConnected() const override { return false; }
    void setup() override {}
    void connectLink() override {}
    void disconnectLink() override {}
    void writeData(const QByteArray &) override {}
};

class IdleLink : public ThreadedLink
{
public:
    IdleLink() : ThreadedLink(std::make_shared<UDPConfiguration>(QStringLiteral("Idle")), nullptr)
    {
        (void) _startWorker(worker = new IdleWorker, QStringLiteral("Idle"));
        thread = findChild<QThread *>(QStringLiteral("Idle"));
    }
    ~IdleLink() override { (void) _stopWorker(-1); }

    bool stop(int waitMs) { return _stopWorker(waitMs); }

    QPointer<LinkWorker> worker;
    QPointer<QThread> thread;

protected:
    void _onErrorOccurred(const QString &) override {}
};

} // namespace

void ThreadedLinkTest::abandonedWorkerIsEndedAndDeleted()
{
    IdleLink link;
    QVERIFY(link.thread);
    QVERIFY(link.worker);
    // Holds the thread on its way out, as a slow close of a port would, until the stop gave up.
    QSemaphore release;
    (void) connect(link.thread, &QThread::finished, link.thread, [&release] { release.acquire(); },
                   Qt::DirectConnection);
    QVERIFY(!link.stop(0));
    QVERIFY(link.thread);
    release.release();

    ThreadedLink::finishAbandonedWorkers();
    QVERIFY(link.thread.isNull());
    QVERIFY(link.worker.isNull());
}

OBK_REGISTER_TEST(ThreadedLinkTest);
#include "ThreadedLinkTest.moc"
