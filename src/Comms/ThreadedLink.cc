#include "ThreadedLink.h"

#include "Comms/LinkWorker.h"
#include "Comms/SentFrameRing.h"

#include <QtCore/QCoreApplication>
#include "Utilities/OBKRecycledEvent.h"
#include "Utilities/Platform/ShutdownWatchdog.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QTimerEvent>

#include <utility>

namespace {

const QEvent::Type drainSentFramesEvent = QEvent::Type(QEvent::registerEventType());

// Worker threads a stop gave up waiting for. Used on the main thread only, like the links.
QList<QPointer<QThread>> &abandonedThreads()
{
    static QList<QPointer<QThread>> threads;
    return threads;
}

ThreadedLink::ThreadStartHook &threadStartHook()
{
    static ThreadedLink::ThreadStartHook hook;
    return hook;
}

} // namespace

void ThreadedLink::setThreadStartHook(ThreadStartHook hook)
{
    threadStartHook() = std::move(hook);
}

ThreadedLink::ThreadedLink(const SharedLinkConfigurationPtr &config, QObject *parent)
    : LinkInterface(config, parent), _sentFrames(std::make_unique<SentFrameRing>()),
      _spareDrainEvent(new OBKRecycledEvent(drainSentFramesEvent))
{
}

ThreadedLink::~ThreadedLink()
{
    // Subclasses stop the worker in their own destructor; this only catches one that did not.
    (void)_stopWorker(3000);
    delete _spareDrainEvent.exchange(nullptr);
}

void ThreadedLink::finishAbandonedWorkers()
{
    const QList<QPointer<QThread>> threads = std::exchange(abandonedThreads(), {});
    for (const QPointer<QThread> &thread : threads) {
        if (thread) {
            // Its worker goes with it: the thread deletes it on its way out.
            (void)thread->wait();
            delete thread.data();
        }
    }
}

bool ThreadedLink::_startWorker(LinkWorker *worker, const QString &threadName)
{
    _worker = worker;
    _workerThread = new QThread(this);
    _workerThread->setObjectName(threadName);
    _disconnectedEmitted = false;
    _worker->moveToThread(_workerThread);

    (void)connect(_workerThread, &QThread::started, _worker, &LinkWorker::setup);
    LinkWorker::deleteWhenThreadEnds(_worker, _workerThread);

    (void)connect(_worker, &LinkWorker::connected, this, &ThreadedLink::_onConnected, Qt::QueuedConnection);
    (void)connect(_worker, &LinkWorker::disconnected, this, &ThreadedLink::_onDisconnected, Qt::QueuedConnection);
    (void)connect(_worker, &LinkWorker::errorOccurred, this, &ThreadedLink::_onErrorOccurred, Qt::QueuedConnection);
    (void)connect(_worker, &LinkWorker::dataReceived, this, &ThreadedLink::_onDataReceived, Qt::QueuedConnection);
    (void)connect(_worker, &LinkWorker::dataSent, this, &ThreadedLink::_onDataSent, Qt::QueuedConnection);
    (void)connect(this, &ThreadedLink::workerWriteRequested, _worker, &LinkWorker::writeData, Qt::QueuedConnection);

    if (threadStartHook()) {
        threadStartHook()(_workerThread, _worker);
    }
    _workerThread->start(QThread::InheritPriority);
    if (_workerThread->isRunning()) {
        return true;
    }
    // A deleteLater would wait for an event loop that never runs: the worker never ran, so
    // nothing else can reach it and it goes now, without a word to this link on its way out.
    (void)QObject::disconnect(_worker, nullptr, this, nullptr);
    delete _worker;
    _worker = nullptr;
    delete _workerThread;
    _workerThread = nullptr;
    return false;
}

bool ThreadedLink::_stopWorker(int waitMs)
{
    if (_workerThread == nullptr) {
        return true;
    }
    if (_worker && _workerThread->isRunning()) {
        // The main thread waits until the worker has closed its socket or port; a worker that
        // is not connected has nothing to close.
        (void)QMetaObject::invokeMethod(_worker, &LinkWorker::disconnectLink, Qt::BlockingQueuedConnection);
    }
    _connected = false;
    if (!_disconnectedEmitted.exchange(true)) {
        emit disconnected();
    }
    if (_worker) {
        // Cut here: the worker is deleted on its own thread as that ends, and undoing a
        // connection from this link there would reach into this link from that thread.
        (void)QObject::disconnect(this, &ThreadedLink::workerWriteRequested, _worker, nullptr);
    }
    _workerThread->quit();
    const bool finished = waitMs < 0 ? _workerThread->wait() : _workerThread->wait(QDeadlineTimer(waitMs));
    if (!finished) {
        // Never terminated (that could leave a lock held or a radio half closed): the thread is
        // cut loose from this link and deletes itself, its worker going with it, once it ends.
        // Once the event loop is gone, no deleteLater runs: the application's end finishes it.
        _workerThread->setParent(nullptr);
        (void)connect(_workerThread, &QThread::finished, _workerThread, &QObject::deleteLater);
        if (_workerThread->isFinished()) {
            _workerThread->deleteLater();
        }
        static const bool finishAtExit = [] {
            qAddPostRoutine(&ThreadedLink::finishAbandonedWorkers);
            return true;
        }();
        Q_UNUSED(finishAtExit)
        abandonedThreads().append(_workerThread);
        // The program's end must then neither wait for it nor destroy what it still uses.
        ShutdownWatchdog::noteAbandoned();
    }
    _workerThread = nullptr;
    _worker = nullptr;
    return finished;
}

void ThreadedLink::disconnect()
{
    // Asked even when this side has not heard "connected" yet: the worker may be connected
    // already, and closing a closed socket does nothing.
    if (_worker) {
        (void)QMetaObject::invokeMethod(_worker, &LinkWorker::disconnectLink, Qt::QueuedConnection);
    }
}

bool ThreadedLink::isConnected() const
{
    return _connected;
}

bool ThreadedLink::_connect()
{
    return _worker && QMetaObject::invokeMethod(_worker, &LinkWorker::connectLink, Qt::QueuedConnection);
}

void ThreadedLink::_writeBytes(const QByteArray &bytes)
{
    // Any thread: reads nothing of the link, so a worker stopped on the main thread meanwhile
    // only means the connection is gone.
    emit workerWriteRequested(bytes);
}

void ThreadedLink::_reportSentFromAnyThread(const char *data, qsizetype length)
{
    _sentFrames->push(data, length);
    if (QEvent *drain = _spareDrainEvent.exchange(nullptr)) {
        QCoreApplication::postEvent(this, drain);
    }
}

bool ThreadedLink::event(QEvent *event)
{
    if (event->type() != drainSentFramesEvent) {
        return LinkInterface::event(event);
    }
    const bool soonAfterLast = _lastDrain.isValid() && !_lastDrain.hasExpired(drainHoldMs);
    if (soonAfterLast) {
        // Left unarmed: frames pushed meanwhile wait for the timer.
        _drainHold.start(drainHoldMs, this);
    } else {
        _armDrainEvent();
    }
    (void)_drainSentFrames();
    return true;
}

void ThreadedLink::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != _drainHold.timerId()) {
        LinkInterface::timerEvent(event);
        return;
    }
    if (_drainSentFrames()) {
        return; // still coming: the timer runs on
    }
    _drainHold.stop();
    _armDrainEvent();
    // A frame pushed between the empty drain and the arming found no event to post.
    if (_sentFrames->hasFrames()) {
        if (QEvent *drain = _spareDrainEvent.exchange(nullptr)) {
            QCoreApplication::postEvent(this, drain);
        }
    }
}

void ThreadedLink::_armDrainEvent()
{
    // Armed before draining: a frame pushed after the drain's last look posts the next one.
    delete _spareDrainEvent.exchange(new OBKRecycledEvent(drainSentFramesEvent));
}

bool ThreadedLink::_drainSentFrames()
{
    _lastDrain.start();
    bool drained = false;
    for (QByteArray frame = _sentFrames->pop(); !frame.isNull(); frame = _sentFrames->pop()) {
        emit bytesSent(this, frame);
        drained = true;
    }
    return drained;
}

void ThreadedLink::_onConnected()
{
    _connected = true;
    _disconnectedEmitted = false;
    emit connected();
}

void ThreadedLink::_onDisconnected()
{
    _connected = false;
    if (!_disconnectedEmitted.exchange(true)) {
        emit disconnected();
    }
}

void ThreadedLink::_onDataReceived(const QByteArray &data)
{
    emit bytesReceived(this, data);
}

void ThreadedLink::_onDataSent(const QByteArray &data)
{
    emit bytesSent(this, data);
}
