#pragma once

#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class ParameterManager;

// Re-reads a set of parameters of one component after the vehicle changed many at once: every
// round asks for all names still outstanding, failed names wait a growing pause for the next
// round, four rounds in all; then the job deletes itself.
class BulkRefreshJob : public QObject
{
    Q_OBJECT

public:
    using RequestRead = std::function<void(const QString &name)>;

    BulkRefreshJob(ParameterManager *manager, int componentId, const QStringList &names, RequestRead requestRead,
                   bool notifyUser, int retryBaseMs, QObject *parent);

    static constexpr int kLastRound = 3;

private:
    void _sendPendingRequests();
    void _onReadSuccess(int componentId, const QString &paramName, int paramIndex);
    void _onReadFailure(int componentId, const QString &paramName, int paramIndex);
    void _checkRoundComplete();

    int _componentId = 0;
    bool _notifyUser = false;
    RequestRead _requestRead;
    QSet<QString> _pending;
    QSet<QString> _failed;
    int _round = 0;
    int _retryBaseMs = 1000;
    OBKTimer _retryTimer;
};
