#include "Comms/LinkWorker.h"
#include "Comms/ThreadedLink.h"
#include "Comms/UDPConfiguration.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtTest/QTest>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

// A link's worker goes with its thread however the link ends: a stop that gave up waiting, or a
// link let go only as the application object goes, when no thread delivers events any more.
class ThreadedLinkTest : public QObject
{
    Q_OBJECT

private slots:
    void abandonedWorkerIsEndedAndDeleted();
    void workerGoesWithLinkLetGoAtApplicationEnd();

private:
    // Set in the child process that lets its link go at its end.
    static constexpr char kAtEndVariable[] = "OBK_LINK_RELEASED_AT_END";
};

namespace {

std::atomic<int> liveWorkers{0};

class IdleWorker : public LinkWorker
{
public:
    IdleWorker() { ++liveWorkers; }
    ~IdleWorker() override { --liveWorkers; }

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
    // Holds the thread on its way out, as a slow close of a port would, until the stop gave up.
    // Connected before the thread starts, so the thread finds the hold as it was made.
    QSemaphore release;
    ThreadedLink::setThreadStartHook([&release](QThread *thread, LinkWorker *) {
        (void) connect(thread, &QThread::finished, thread, [&release] { release.acquire(); }, Qt::DirectConnection);
    });
    IdleLink link;
    ThreadedLink::setThreadStartHook({});
    QVERIFY(link.thread);
    QVERIFY(link.worker);
    QVERIFY(!link.stop(0));
    QVERIFY(link.thread);
    release.release();

    ThreadedLink::finishAbandonedWorkers();
    QVERIFY(link.thread.isNull());
    QVERIFY(link.worker.isNull());
}

void ThreadedLinkTest::workerGoesWithLinkLetGoAtApplicationEnd()
{
    // The application object goes only as the process ends: the check runs in a child.
    if (OBKTest::ranInChild(kAtEndVariable, "ThreadedLinkTest")) {
        return;
    }
    // As a dropped link is let go: its last holder is a call queued to an object of the
    // application, which never runs here; the call is discarded, the link with it, only once the
    // application object has gone.
    auto link = std::make_shared<IdleLink>();
    QVERIFY(link->worker);
    auto *holder = new QObject(QCoreApplication::instance());
    QVERIFY(QMetaObject::invokeMethod(holder, [link] { Q_UNUSED(link) }, Qt::QueuedConnection));
    link.reset();
    // Runs after main has returned and the application object has gone.
    std::atexit([] {
        if (liveWorkers != 0) {
            std::fprintf(stderr, "%d link worker(s) never deleted\n", int(liveWorkers));
            std::fflush(stderr);
            std::_Exit(3);
        }
    });
}

OBK_REGISTER_TEST(ThreadedLinkTest);
#include "ThreadedLinkTest.moc"
