/*
 * Holds the state of a correction link in one object, reached through instance(), and publishes it
 * to QML: the properties that change have their own signals, while the helper objects are exposed
 * as CONSTANT. Control is laid out as a state machine, in which inputs are named by Event and
 * handed to _dispatch(), and _enterState() takes the state to move to together with its message.
 * The transport, UDP, timer and settings objects are private pointers shared by these methods.
 */
#pragma once

#include "NTRIP/NTRIPError.h"
#include "NTRIP/NTRIPTransportConfig.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

class NTRIPConnectionStats;
class NTRIPGgaProvider;
class NTRIPSourceTableController;
class NTRIPSettings;
class NTRIPTransport;
class OBKTimer;
class RTCMMavlink;
class RTCMUdpInput;
class UdpForwarder;

// The NTRIP client: connects to the caster from the settings, reconnects with a bounded
// back-off, and fans the corrections out to the vehicles and an optional UDP target. It also
// holds the one shared RTCM forwarder that every correction source hands its bytes to.
class NTRIPManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ConnectionStatus connectionStatus READ connectionStatus NOTIFY connectionStatusChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(QString securityWarning READ securityWarning NOTIFY securityWarningChanged)
    Q_PROPERTY(CasterStatus casterStatus READ casterStatus NOTIFY casterStatusChanged)
    Q_PROPERTY(QString ggaSource READ ggaSource NOTIFY ggaSourceChanged)
    Q_PROPERTY(QObject *connectionStats READ connectionStatsObject CONSTANT)
    Q_PROPERTY(QObject *sourceTableController READ sourceTableControllerObject CONSTANT)
    Q_PROPERTY(QObject *rtcmMavlink READ rtcmMavlinkObject CONSTANT)
    Q_PROPERTY(QObject *rtcmUdpInput READ rtcmUdpInputObject CONSTANT)

public:
    // Q_ENUM makes these values usable from QML, where they also compare as integers: Connecting
    // is 1 and Error is 4. Inserting or reordering entries shifts the numbers.
    enum ConnectionStatus { Disconnected = 0, Connecting, Connected, Reconnecting, Error };
    Q_ENUM(ConnectionStatus)
    enum CasterStatus { CasterConnected = 0, CasterNoLocation, CasterError };
    Q_ENUM(CasterStatus)
    enum class Event {
        // Unlike the two enums above, these values are scoped and not registered with Q_ENUM, so
        // QML cannot name them. In this class only the private _dispatch() takes them.
        StartRequested = 0,
        StopRequested,
        ConfigInvalid,
        TransportConnected,
        DataReceived,
        RecoverableError,
        FatalError,
        ReconnectTimerFired,
        ReconnectLimitReached,
        TransportSettingsChanged,
    };

    static constexpr int kDebounceMsecs = 250;
    static constexpr int kMaxAttempts = 100;
    // Static, so it can be called without a manager; the attempt number is passed in and not read
    // from _attempts.
    static int reconnectDelayMsecs(int attempt);

    static NTRIPManager *instance();
    ~NTRIPManager() override;

    // Creates the shared forwarder (once), wires the settings and starts what they ask for.
    void init();

    ConnectionStatus connectionStatus() const { return _status; }
    QString statusMessage() const { return _statusMessage; }
    QString securityWarning() const { return _securityWarning; }
    CasterStatus casterStatus() const { return _casterStatus; }
    QString ggaSource() const;
    // Not a property and without a change signal, so QML cannot bind to it.
    int reconnectAttempts() const { return _attempts; }

    RTCMMavlink *rtcmMavlink() const;
    RTCMUdpInput *rtcmUdpInput() const { return _udpInput; }
    NTRIPConnectionStats *connectionStats() const { return _stats; }
    NTRIPGgaProvider *ggaProvider() const { return _gga; }
    NTRIPSourceTableController *sourceTableController() const { return _sourceTable; }

    // Lists the caster's mountpoints from the stored settings, nearest to the active vehicle first.
    Q_INVOKABLE void fetchMountpoints();
    Q_INVOKABLE void selectMountpoint(const QString &mountpoint);
    NTRIPTransport *transport() const;

signals:
    void connectionStatusChanged();
    void statusMessageChanged();
    void securityWarningChanged();
    // The argument type carries its class name because moc records signal signatures as text, and
    // an unqualified name would not match the registered enum.
    void casterStatusChanged(NTRIPManager::CasterStatus status);
    void ggaSourceChanged();

private:
    // Private, so outside code cannot construct a second manager and has to go through instance().
    explicit NTRIPManager(QObject *parent);

    // These four give the properties their QObject pointers. They cannot be inline here: the
    // classes are only forward declared, and converting to the base class needs the full
    // definition.
    QObject *connectionStatsObject() const;
    QObject *sourceTableControllerObject() const;
    QObject *rtcmMavlinkObject() const;
    QObject *rtcmUdpInputObject() const;

    bool _dispatch(Event event, const QString &message = {});
    void _enterState(ConnectionStatus state, const QString &message);
    void _startTransport();
    void _stopTransport();
    void _onTransportError(NTRIPErrors::NTRIPError code, const QString &detail);
    void _onPlaintextCredentialsWarning();
    void _setSecurityWarning(const QString &warning);
    void _setStatusMessage(const QString &message);
    void _setCasterStatus(CasterStatus status, bool always = false);
    void _rtcmDataReceived(const QByteArray &message, int messageId);
    bool _isEnabled() const;
    void _onSettingChanged();
    void _applyUdpForwarderConfig(const NTRIPTransportConfig &config);
    void _updateRtcmUdpInput();
    void _forwardFromUdp(const QByteArray &data);

    NTRIPGgaProvider *_gga = nullptr;
    NTRIPConnectionStats *_stats = nullptr;
    UdpForwarder *_udpForwarder = nullptr;
    ConnectionStatus _status = Disconnected;
    QString _statusMessage;
    QString _securityWarning;
    // Until the first update a reader sees CasterError, not a connected caster.
    CasterStatus _casterStatus = CasterError;
    // A QPointer becomes null by itself when its object is deleted, so test these two before each
    // use. The plain pointers around them give no such sign.
    QPointer<NTRIPTransport> _transport;
    QPointer<RTCMMavlink> _rtcmMavlink;
    RTCMUdpInput *_udpInput = nullptr;
    // Held by value, which is why the config header is included and not just forward declared.
    NTRIPTransportConfig _liveConfig;
    NTRIPSettings *_settings = nullptr;
    NTRIPSourceTableController *_sourceTable = nullptr;
    OBKTimer *_debounceTimer = nullptr;
    OBKTimer *_reconnectTimer = nullptr;
    int _attempts = 0;
    bool _initialized = false;
};
