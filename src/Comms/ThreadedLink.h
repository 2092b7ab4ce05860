#pragma once

#include "Comms/LinkInterface.h"

#include <QtCore/QBasicTimer>
#include <QtCore/QElapsedTimer>

#include <atomic>
#include <functional>
#include <memory>

class LinkWorker;
class QEvent;
class QThread;
class SentFrameRing;

// A live link whose worker owns the socket or port on a thread of the link's own. The link
// never touches the socket nor reads the worker's state: it queues calls to the worker, keeps
// its own connected state from the worker's queued signals, and reports each loss of
// connection once however often the worker reports it.
class ThreadedLink : public LinkInterface
{
    Q_OBJECT

public:
    ~ThreadedLink() override;

    // For tests: called with each new worker and its thread just before the thread starts, so a
    // test can make the start fail as a system out of threads would. Empty: nothing is called.
    using ThreadStartHook = std::function<void(QThread *thread, LinkWorker *worker)>;
    static void setThreadStartHook(ThreadStartHook hook);

    void disconnect() override;
    bool isConnected() const override;

    // Ends and deletes the worker threads that a stop gave up waiting for: waits for each.
    // Runs when the application object goes, after its event loop, where a deleteLater would
    // never run; callable earlier (tests).
    static void finishAbandonedWorkers();

signals:
    // Hands each write to the worker's thread, emitted on whichever thread writes. Queued, so
    // Qt's event queue copies the bytes and orders the hand-over; a queued functor holding its
    // own copy would be written here and read there with only that queue between them, which
    // the thread checker cannot see. Without a worker nothing is connected and nothing happens.
    void workerWriteRequested(const QByteArray &bytes);

protected:
    ThreadedLink(const SharedLinkConfigurationPtr &config, QObject *parent);

    // Moves the worker (created without a parent) to a new thread named threadName, wires it
    // and starts the thread; the worker's set-up runs there before any queued call. False when
    // the thread did not start: the worker never ran, it and the thread are deleted here, and
    // the link is left without a worker (connects fail, writes are dropped).
    bool _startWorker(LinkWorker *worker, const QString &threadName);
    // Closes the worker synchronously, emits a disconnected still owed, and stops the thread,
    // waiting at most waitMs (negative: without limit). Subclasses call it from their
    // destructor; false when the thread did not end in time.
    bool _stopWorker(int waitMs);

    bool _connect() override;
    bool _writeBytesFromAnyThread() const override { return true; }

    // Any thread, without allocating (unless this link's thread is far behind): reports a frame a
    // subclass wrote to its socket itself as sent (bytesSent on this link's thread, as the
    // worker's writes are, in the order of these calls).
    void _reportSentFromAnyThread(const char *data, qsizetype length);

    bool event(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

protected slots:
    void _writeBytes(const QByteArray &bytes) override;
    virtual void _onErrorOccurred(const QString &errorString) = 0;

private slots:
    void _onConnected();
    void _onDisconnected();
    void _onDataReceived(const QByteArray &data);
    void _onDataSent(const QByteArray &data);

private:
    LinkWorker *_worker = nullptr;
    QThread *_workerThread = nullptr;
    // Written on the link's thread only; atomic because any thread may ask isConnected().
    std::atomic<bool> _connected{false};
    std::atomic<bool> _disconnectedEmitted{false};
    std::unique_ptr<SentFrameRing> _sentFrames;
    // Posted to this link when the ring gains frames; allocated ahead on this link's thread so
    // that the sending thread does not. Null while one is on its way, and while the drains are
    // held back (below).
    std::atomic<QEvent *> _spareDrainEvent{nullptr};

    // Frames that keep coming (a joystick at 200 Hz) are drained in batches: a drain that follows
    // the last one within drainHoldMs leaves the next to a timer drainHoldMs later instead of a
    // wake-up of this thread per frame. Frames further apart are drained as they come.
    static constexpr int drainHoldMs = 20;
    bool _drainSentFrames();
    void _armDrainEvent();
    QBasicTimer _drainHold;
    QElapsedTimer _lastDrain;
};
