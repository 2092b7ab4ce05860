/*
 * Keeps two views of one flow: State is what the outside sees, Step is the reply being waited for.
 * The owner first grants permission with setOperatePermitted, then calls startProvisioning, and
 * calls selectDevice only if deviceSelectionRequired is emitted. The flow then reports through its
 * signals until tunnelConnected or the Error state, and disconnectExplicit or reset brings it back
 * to Idle.
 */
#pragma once

#include "Comms/LinkConfiguration.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>

class LinkInterface;
class OBKTimer;
class SarvoApiClient;
class SarvoSocketClient;
class Vehicle;
struct SarvoApiResult;

// Brings one tower's MAVLink traffic into the program: reserves a port, asks the tower for its
// MAVLink devices, has it open a tunnel to the chosen one, and makes an unsaved UDP link
// "Sarvo-<tower id>" to the announced address, taking datagrams from that address only.
class SarvoMavlinkLink : public QObject
{
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)
    Q_PROPERTY(bool communicationLost READ communicationLost NOTIFY communicationLostChanged)

public:
    // CheckingTunnel is entered from a running flow, after an empty device list or a missing
    // creation event, and not at its start.
    enum State { Idle, CheckingTunnel, ReservingPort, RequestingDevices, AwaitingDeviceSelection, StartingTunnel,
                 WaitingForTunnel, Connected, Disconnecting, Error };
    Q_ENUM(State)
    enum class Step { None, PortReservation, DeviceDiscovery, TunnelCreation, StatusProbe, UdpConnection, TunnelClose };
    // Tells a failed probe which error to show, as both cases send the same request.
    enum class ProbePurpose { None, CreationTimeout, EmptyDeviceList };

    // Applies to each step anew: port, discovery, creation, probe and UDP together can take close
    // to 50 seconds.
    static constexpr int kStepTimeoutMs = 10000;

    SarvoMavlinkLink(SarvoApiClient *apiClient, SarvoSocketClient *socketClient, const QString &mongoId,
                     const QString &towerId, QObject *parent = nullptr);
    ~SarvoMavlinkLink() override;

    State state() const { return _state; }
    QString errorMessage() const { return _errorMessage; }
    bool communicationLost() const { return _communicationLost; }
    // Withdrawing permission does not stop a running flow; it blocks new starts and device
    // choices.
    void setOperatePermitted(bool permitted) { _operatePermitted = permitted; }
    // Null until a link has been made and again after teardown.
    LinkInterface *udpLink() const;

    Q_INVOKABLE void startProvisioning();
    Q_INVOKABLE void selectDevice(const QString &devicePath);
    Q_INVOKABLE void disconnectExplicit();
    void reset();

    // "host:port" (IPv6 in brackets); false when unusable.
    static bool parseTunnelAddress(const QString &text, QString *host, quint16 *port);

signals:
    void stateChanged();
    void deviceSelectionRequired(const QJsonArray &deviceList);
    void errorChanged();
    void tunnelConnected();
    void communicationLostChanged();

private:
    void _setState(State state);
    void _clearError();
    void _fail(const QString &message, int status, const QString &errorType);
    void _log(const QString &operation, bool success, int status = 0, const QString &errorType = {});
    void _startStep(Step step);
    void _stopStep();
    void _stepTimedOut();
    bool _send(const QString &event, const QJsonObject &payload);
    void _reservePort();
    void _portReserved(const SarvoApiResult &result, int port);
    void _startTunnel(const QString &devicePath);
    void _probe(ProbePurpose purpose);
    void _statusFetched(int tunnelState, const SarvoApiResult &result);
    void _probeFailed(const QString &message, int status, const QString &errorType);
    void _eventReceived(const QString &eventName, const QJsonArray &arguments);
    void _createUdpLink(const QJsonObject &tunnel);
    void _linkConnected();
    void _vehicleAdded(Vehicle *vehicle);
    void _vehicleRemoved(Vehicle *vehicle);
    void _setCommunicationLost(bool lost);
    void _tearDownUdpLink();

    // Guarded pointers that turn null when a client is deleted, hence the checks before use.
    QPointer<SarvoApiClient> _apiClient;
    QPointer<SarvoSocketClient> _socketClient;
    QString _mongoId;
    QString _towerId;
    OBKTimer *_stepTimer = nullptr;
    State _state = Idle;
    QString _errorMessage;
    bool _communicationLost = false;
    Step _pendingStep = Step::None;
    ProbePurpose _probePurpose = ProbePurpose::None;
    // Filled only while a device choice is awaited.
    QJsonArray _deviceList;
    // Set exactly while a link is registered; disconnectExplicit uses it to decide whether the
    // tower must be told.
    SharedLinkConfigurationPtr _linkConfiguration;
    QPointer<LinkInterface> _udpLink;
    QPointer<Vehicle> _trackedVehicle;
    QMetaObject::Connection _vehicleAddedConnection;
    QMetaObject::Connection _vehicleRemovedConnection;
    QMetaObject::Connection _communicationConnection;
    // Settled once in the constructor and not tried again.
    bool _subscribed = false;
    bool _operatePermitted = false;
};
