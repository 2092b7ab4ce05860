/*
 * Runs a replay worker on its own thread and presents it to the program as an ordinary link.
 * Starting the thread runs the worker's setup, and _connect then queues the opening of the log.
 * The worker's signals come back queued, so the handlers here run on the link's thread. While a
 * log plays, the link has the link manager suspend connections and MAVLinkProtocol suspend its
 * logging.
 */
#include "LogReplayLink.h"

#include "Comms/LinkManager.h"
#include "Comms/LinkWorker.h"
#include "Comms/LogReplayConfiguration.h"
#include "Comms/LogReplayWorker.h"
#include "Comms/MAVLinkProtocol.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QThread>

OBK_DECLARE_LOGGING_CATEGORY(LogReplayLinkLog)

LogReplayLink::LogReplayLink(const SharedLinkConfigurationPtr &config, QObject *parent)
    : LinkInterface(config, parent)
    , _replayConfig(qobject_cast<const LogReplayConfiguration *>(config.get()))
    , _worker(new LogReplayWorker(_replayConfig))
    , _workerThread(new QThread(this))
{
    _workerThread->setObjectName(QStringLiteral("LogReplay_%1").arg(config->name()));
    // Done before the thread starts, so that setup runs over there. An object can be moved only
    // while it has no parent, which is why the worker is created without one.
    _worker->moveToThread(_workerThread);
    (void)connect(_workerThread, &QThread::started, _worker, &LogReplayWorker::setup);
    // The destructor only ends the thread; the deletion of the worker hangs on this connection.
    LinkWorker::deleteWhenThreadEnds(_worker, _workerThread);
    (void)connect(_worker, &LogReplayWorker::connected, this, &LogReplayLink::_onConnected, Qt::QueuedConnection);
    (void)connect(_worker, &LogReplayWorker::disconnected, this, &LogReplayLink::_onDisconnected, Qt::QueuedConnection);
    (void)connect(_worker, &LogReplayWorker::errorOccurred, this, &LogReplayLink::_onErrorOccurred, Qt::QueuedConnection);
    (void)connect(_worker, &LogReplayWorker::dataReceived, this, &LogReplayLink::_onDataReceived, Qt::QueuedConnection);
    (void)connect(_worker, &LogReplayWorker::replaySuspensionChanged, this,
                  &LogReplayLink::_onReplaySuspensionChanged, Qt::QueuedConnection);
    (void)connect(_worker, &LogReplayWorker::logFileStats, this, &LogReplayLink::logFileStats, Qt::QueuedConnection);
    (void)connect(_worker, &LogReplayWorker::playbackStarted, this, &LogReplayLink::playbackStarted, Qt::QueuedConnection);
    (void)connect(_worker, &LogReplayWorker::playbackPaused, this, &LogReplayLink::playbackPaused, Qt::QueuedConnection);
    (void)connect(_worker, &LogReplayWorker::playbackAtEnd, this, &LogReplayLink::playbackAtEnd, Qt::QueuedConnection);
    (void)connect(_worker, &LogReplayWorker::playbackPercentCompleteChanged, this,
                  &LogReplayLink::playbackPercentCompleteChanged, Qt::QueuedConnection);
    (void)connect(_worker, &LogReplayWorker::currentLogTimeSecs, this, &LogReplayLink::currentLogTimeSecs,
                  Qt::QueuedConnection);
    _workerThread->start(QThread::InheritPriority);
}

LogReplayLink::~LogReplayLink()
{
    // Waits until the worker has closed the log. The worker's own disconnected signal is queued
    // and can no longer reach this object, so the link emits it here. Destroying the link on the
    // worker's thread would deadlock in the blocking call.
    if (_worker->isConnected()) {
        (void)QMetaObject::invokeMethod(_worker, &LogReplayWorker::disconnectFromLog, Qt::BlockingQueuedConnection);
        if (!_disconnectedEmitted.exchange(true)) {
            emit disconnected();
        }
    }
    // The suspension queued by the worker may not have arrived: a gone link suspends nothing.
    _onReplaySuspensionChanged(false);
    // Leaving the event loop emits finished, which deletes the worker, so _worker must not be used
    // from here on.
    _workerThread->quit();
    if (!_workerThread->wait()) {
        qCWarning(LogReplayLinkLog) << "Failed to wait for LogReplay Thread to close";
    }
}

void LogReplayLink::disconnect()
{
    if (isConnected()) {
        (void)QMetaObject::invokeMethod(_worker, &LogReplayWorker::disconnectFromLog, Qt::QueuedConnection);
    }
}

bool LogReplayLink::isConnected() const
{
    return _worker && _worker->isConnected();
}

bool LogReplayLink::_connect()
{
    // The worker asks no main-thread object: it is told whether a vehicle is there.
    LinkManager *manager = qobject_cast<LinkManager *>(LinkRegistry::instance());
    // Set before the connect call is queued, so the worker finds the value when it runs. No
    // manager counts as no vehicle.
    _worker->setVehicleActive(manager && manager->vehicleCount() > 0);
    // True means only that the call was queued. The outcome arrives later as connected, or as an
    // error followed by disconnected.
    return QMetaObject::invokeMethod(_worker, &LogReplayWorker::connectToLog, Qt::QueuedConnection);
}

void LogReplayLink::_writeBytes(const QByteArray &bytes)
{
    Q_UNUSED(bytes)
}

void LogReplayLink::_onConnected()
{
    // Lets the next loss of the connection be reported again.
    _disconnectedEmitted = false;
    emit connected();
}

void LogReplayLink::_onDisconnected()
{
    // The exchange lets one disconnected through per connection, whether it comes from here or
    // from the destructor. The flag starts false, so a first connect that fails is reported too.
    if (!_disconnectedEmitted.exchange(true)) {
        emit disconnected();
    }
}

void LogReplayLink::_onErrorOccurred(const QString &errorString)
{
    qCWarning(LogReplayLinkLog) << "Error:" << errorString;
    emit communicationError(tr("Log Replay Link Error"),
                            tr("Link: %1, %2.").arg(linkConfiguration() ? linkConfiguration()->name() : QString(),
                                                    errorString));
}

void LogReplayLink::_onDataReceived(const QByteArray &data)
{
    emit bytesReceived(this, data);
}

void LogReplayLink::_onReplaySuspensionChanged(bool suspended)
{
    // Keeps suspend and resume calls in pairs: a repeated state is dropped, and the destructor's
    // call does nothing when playback was not suspending anything.
    if (suspended == _suspending) {
        return;
    }
    _suspending = suspended;
    if (LinkManager *manager = qobject_cast<LinkManager *>(LinkRegistry::instance())) {
        if (suspended) {
            manager->suspendConnections(tr("Connect not allowed during Flight Data replay."));
        } else {
            manager->resumeConnections();
        }
    }
    MAVLinkProtocol::instance()->setLoggingSuspendedForReplay(suspended);
}
