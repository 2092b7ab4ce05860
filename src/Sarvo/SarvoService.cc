#include "SarvoService.h"

#include "SarvoOperationLog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

namespace {

bool allowed(SarvoService::State from, SarvoService::State to)
{
    using S = SarvoService;
    if (to == S::LoggedOut) {
        return true;
    }
    switch (from) {
    case S::LoggedOut: return to == S::Authenticating;
    case S::Authenticating: return to == S::Awaiting2FA || to == S::Ready || to == S::Error;
    case S::Awaiting2FA: return to == S::Authenticating || to == S::Error;
    case S::Ready: return to == S::AcquiringControl || to == S::Error;
    case S::AcquiringControl: return to == S::Provisioning || to == S::Error;
    case S::Provisioning: return to == S::Connected || to == S::Error;
    case S::Connected: return to == S::Releasing || to == S::Error;
    case S::Releasing: return to == S::Ready || to == S::Error;
    case S::Error: return to == S::Authenticating || to == S::Ready;
    }
    return false;
}

} // namespace

SarvoService::SarvoService(QObject *parent)
    : QObject(parent)
{
}

SarvoService *SarvoService::instance()
{
    static QPointer<SarvoService> service;
    if (!service) {
        service = new SarvoService(QCoreApplication::instance());
    }
    return service;
}

void SarvoService::init()
{
}

bool SarvoService::transitionTo(State target)
{
    if (target == _state) {
        return false;
    }
    if (!allowed(_state, target)) {
        logSarvoOperation(QStringLiteral("service.transitionRejected"), false, target);
        return false;
    }
    _state = target;
    emit stateChanged();
    logSarvoOperation(QStringLiteral("service.transition"), true, target);
    return true;
}

bool SarvoService::_reportError(const QString &errorType, const QString &message)
{
    if (_state == LoggedOut || _state == Error) {
        logSarvoOperation(QStringLiteral("service.errorRejected"), false, _state, errorType);
        return false;
    }
    const QString type = errorType.isEmpty() ? QStringLiteral("service_error") : errorType;
    if (type != _errorType || message != _errorMessage) {
        _errorType = type;
        _errorMessage = message;
        emit errorChanged();
    }
    logSarvoOperation(QStringLiteral("service.error"), false, _state, type);
    return transitionTo(Error);
}

void SarvoService::_clearError()
{
    if (!_errorType.isEmpty() || !_errorMessage.isEmpty()) {
        _errorType.clear();
        _errorMessage.clear();
        emit errorChanged();
    }
}

void SarvoService::signOut()
{
    _clearError();
    (void)transitionTo(LoggedOut);
}
