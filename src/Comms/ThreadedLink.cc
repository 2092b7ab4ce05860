#include "ThreadedLink.h"

#include "Comms/LinkWorker.h"

#include <QtCore/QThread>

ThreadedLink::ThreadedLink(const SharedLinkConfigurationPtr &config, QObject *parent) : LinkInterface(config, parent)
{
}

ThreadedLink::~ThreadedLink()
{
    // Subclasses stop the worker in their own destructor; this only catches one that did not.
    (void)_stopWorker(3000);
}

void ThreadedLink::_startWorker(LinkWorker *worker, const QString &threadName, const WorkerSlots &workerSlots)
{
    _worker = worker;
    _slots = workerSlots;
    _workerThread = new QThread(this);
    _workerThread->setObjectName(threadName);
    _disconnectedEmitted = false;
    _worker->moveToThread(_workerThread);

    (void)connect(_workerThread, &QThread::started, _worker, [worker = _worker, setup = _slots.setup] {
        (void)QMetaObject::invokeMethod(worker, setup, Qt::DirectConnection);
    });
    (void)connect(_workerThread, &QThread::finished, _worker, &QObject::deleteLater);

    (void)connect(_worker, &LinkWorker::connected, this, &ThreadedLink::_onConnected, Qt::QueuedConnection);
    (void)connect(_worker, &LinkWorker::disconnected, this, &ThreadedLink::_onDisconnected, Qt::QueuedConnection);
    (void)connect(_worker, &LinkWorker::errorOccurred, this, &ThreadedLink::_onErrorOccurred, Qt::QueuedConnection);
    (void)connect(_worker, &LinkWorker::dataReceived, this, &ThreadedLink::_onDataReceived, Qt::QueuedConnection);
    (void)connect(_worker, &LinkWorker::dataSent, this, &ThreadedLink::_onDataSent, Qt::QueuedConnection);

    _workerThread->start(QThread::InheritPriority);
}

bool ThreadedLink::_stopWorker(int waitMs)
{
    if (_workerThread == nullptr) {
        return true;
    }
    if (_worker && _worker->isConnected()) {
        // The main thread waits until the worker has closed its socket or port.
        (void)QMetaObject::invokeMethod(_worker, _slots.disconnect, Qt::BlockingQueuedConnection);
    }
    if (!_disconnectedEmitted.exchange(true)) {
        emit disconnected();
    }
    _workerThread->quit();
    const bool finished = waitMs < 0 ? _workerThread->wait() : _workerThread->wait(QDeadlineTimer(waitMs));
    _workerThread = nullptr;
    _worker = nullptr;
    return finished;
}

void ThreadedLink::disconnect()
{
    if (isConnected()) {
        (void)QMetaObject::invokeMethod(_worker, _slots.disconnect, Qt::QueuedConnection);
    }
}

bool ThreadedLink::isConnected() const
{
    return _worker && _worker->isConnected();
}

bool ThreadedLink::_connect()
{
    return _worker && QMetaObject::invokeMethod(_worker, _slots.connect, Qt::QueuedConnection);
}

void ThreadedLink::_writeBytes(const QByteArray &bytes)
{
    if (_worker) {
        (void)QMetaObject::invokeMethod(_worker, "writeData", Qt::QueuedConnection, Q_ARG(QByteArray, bytes));
    }
}

void ThreadedLink::_onConnected()
{
    _disconnectedEmitted = false;
    emit connected();
}

void ThreadedLink::_onDisconnected()
{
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
