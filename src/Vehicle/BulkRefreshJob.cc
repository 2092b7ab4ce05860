/*
 * Runs a set of parameter reads in rounds, driven by the parameter manager's success and failure
 * signals. A name sits in _pending while its read is open and moves to _failed when the read
 * fails; a success drops it. When _pending is empty the round is over, and _checkRoundComplete
 * either finishes the job or puts the failed names back and starts the timer for the next round.
 */
#include "BulkRefreshJob.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKAppMessages.h"
#include "Vehicle/ParameterManager.h"

#include <QtCore/QCoreApplication>

// The job is part of the parameter manager's work: its lines go to the manager's category.
Q_DECLARE_LOGGING_CATEGORY(ParameterManagerLog)

BulkRefreshJob::BulkRefreshJob(ParameterManager *manager, int componentId, const QStringList &names,
                               RequestRead requestRead, bool notifyUser, int retryBaseMs, QObject *parent)
    : QObject(parent)
    , _componentId(componentId)
    , _notifyUser(notifyUser)
    , _requestRead(std::move(requestRead))
    , _pending(names.cbegin(), names.cend())
    , _retryBaseMs(retryBaseMs)
{
    _retryTimer.setSingleShot(true);
    (void) connect(&_retryTimer, &OBKTimer::timeout, this, &BulkRefreshJob::_sendPendingRequests);
    (void) connect(manager, &ParameterManager::_paramRequestReadSuccess, this, &BulkRefreshJob::_onReadSuccess);
    (void) connect(manager, &ParameterManager::_paramRequestReadFailure, this, &BulkRefreshJob::_onReadFailure);
    // Sent only after the signals are connected: a read may settle at once, and its result would
    // otherwise be lost and the round never end.
    _sendPendingRequests();
}

void BulkRefreshJob::_sendPendingRequests()
{
    qCDebug(ParameterManagerLog) << "BulkRefreshJob: round" << _round << "— firing" << _pending.size() << "requests";
    // A read may settle at once (no link): work on a copy.
    const QSet<QString> names = _pending;
    for (const QString &name : names) {
        _requestRead(name);
    }
}

void BulkRefreshJob::_onReadSuccess(int componentId, const QString &paramName, int)
{
    if (componentId != _componentId) {
        return;
    }
    // The name may be in either set: a read counted as failed in this round can still succeed late
    // and is then not repeated. Names in neither set were not asked for by this job.
    const bool held = _pending.remove(paramName) | _failed.remove(paramName);
    if (held) {
        _checkRoundComplete();
    }
}

void BulkRefreshJob::_onReadFailure(int componentId, const QString &paramName, int)
{
    // Removing the name doubles as the filter, so a repeated failure or a foreign name changes
    // nothing.
    if (componentId != _componentId || !_pending.remove(paramName)) {
        return;
    }
    _failed.insert(paramName);
    _checkRoundComplete();
}

void BulkRefreshJob::_checkRoundComplete()
{
    if (!_pending.isEmpty()) {
        return;
    }
    // Late successes can empty _pending during the pause; without the stop the timer would still
    // fire afterwards.
    _retryTimer.stop();
    if (_failed.isEmpty()) {
        qCDebug(ParameterManagerLog) << "BulkRefreshJob: complete after round" << _round << "— all params refreshed successfully";
        deleteLater();
        return;
    }
    if (_round < kLastRound) {
        // The pause doubles with each round: a base of 1000 gives 1000, 2000 and 4000 ms after
        // rounds 0, 1 and 2.
        const int pause = _retryBaseMs << _round;
        qCDebug(ParameterManagerLog) << "BulkRefreshJob: round" << _round << "finished with" << _failed.size()
                                   << "failures — retrying in" << pause << "ms";
        // Moved back before the pause begins, so that an answer arriving during it finds its name
        // in _pending.
        _pending = std::exchange(_failed, {});
        ++_round;
        _retryTimer.start(pause);
        return;
    }
    qCDebug(ParameterManagerLog) << "BulkRefreshJob: complete after round" << _round << "—" << _failed.size()
                               << "params still failed";
    if (_notifyUser) {
        const QStringList failed(_failed.cbegin(), _failed.cend());
        showAppMessage(QCoreApplication::translate("ParameterManager", "Parameter refresh failed for: %1")
                           .arg(failed.join(QStringLiteral(", "))),
                       QCoreApplication::translate("ParameterManager", "Parameter Bulk Refresh"));
    }
    // Nothing more may reach a finished job.
    disconnect();
    _failed.clear();
    deleteLater();
}
