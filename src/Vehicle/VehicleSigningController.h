#pragma once

#include "MAVLink/Signing/SigningFailure.h"
#include "MAVLink/Signing/SigningStatus.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QProperty>

#include <array>
#include <memory>

class LinkInterface;
class OBKTimer;
class SigningController;
class Vehicle;

// A vehicle's signing face for the operator: follows the signing controller of the vehicle's
// primary link, mirrors its status, and enables or disables signing with SETUP_SIGNING, sent
// again every 1500 ms until the link's controller sees the vehicle confirm or gives up.
class VehicleSigningController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(SigningStatus signingStatus READ signingStatus NOTIFY signingStatusChanged BINDABLE bindableSigningStatus)

public:
    explicit VehicleSigningController(Vehicle *vehicle, QObject *parent = nullptr);
    ~VehicleSigningController() override;

    SigningStatus signingStatus() const { return _signingStatus.value(); }
    QBindable<SigningStatus> bindableSigningStatus() { return &_signingStatus; }

    Q_INVOKABLE void enable(const QString &keyName);
    Q_INVOKABLE void disable();
    // SETUP_SIGNING carries the key in clear: over UDP or TCP it crosses the network so.
    Q_INVOKABLE bool primaryLinkCrossesNetwork() const;

    static constexpr int retryIntervalMs = 1500;

signals:
    void signingStatusChanged();
    void signingFailed(const SigningFailure &info);

private slots:
    void _onPrimaryLinkChanged();
    void _onSigningStateChanged();
    void _onSigningAlertRaised(const QString &detail);
    void _onSigningConfirmed(const QString &confirmedKey);
    void _onSigningFailed(const SigningFailure &failure);
    void _onRetryTimer();

private:
    void _attachSigningController(SigningController *controller);
    std::shared_ptr<LinkInterface> _activeLink(const char *context) const;
    bool _sendSetupSigning(const std::shared_ptr<LinkInterface> &link, QByteArrayView key);
    void _connectOutcome();
    void _clearPendingKey();

    Vehicle *_vehicle = nullptr;
    QPointer<SigningController> _signingController;
    OBKTimer *_retryTimer = nullptr;
    std::array<uint8_t, 32> _pendingKey{};
    bool _pendingKeyPresent = false;
    QMetaObject::Connection _confirmedConnection;
    QMetaObject::Connection _failedConnection;
    Q_OBJECT_BINDABLE_PROPERTY(VehicleSigningController, SigningStatus, _signingStatus,
                               &VehicleSigningController::signingStatusChanged)
};
