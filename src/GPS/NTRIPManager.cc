/*
 * Keeps one NTRIP connection in step with the settings and hands its corrections to MAVLink and to
 * an optional UDP target. Setting changes, timers and transport signals become events; _dispatch()
 * looks them up in a transition table, and _enterState() does the work of the new state. init()
 * must run before anything can connect, because it fetches the settings. A separate UDP input
 * feeds the same MAVLink sender without passing through the state machine.
 */
#include "NTRIPManager.h"

#include "FactSystem/Fact.h"
#include "NTRIP/NTRIPCertificatePins.h"
#include "NTRIP/NTRIPConnectionStats.h"
#include "NTRIP/NTRIPGgaProvider.h"
#include "NTRIP/NTRIPHttpTransport.h"
#include "NTRIP/NTRIPSourceTableController.h"
#include "RTCM/RTCMMavlink.h"
#include "RTCM/RTCMUdpInput.h"
#include "Settings/NTRIPSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Network/UdpForwarder.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtQml/qqml.h>

OBK_LOGGING_CATEGORY(NTRIPManagerLog, "GPS.NTRIPManager")

namespace {

// One permitted step: in state `from`, `event` leads to `to`.
struct Transition
{
    NTRIPManager::ConnectionStatus from;
    NTRIPManager::Event event;
    NTRIPManager::ConnectionStatus to;
};

using S = NTRIPManager::ConnectionStatus;
using E = NTRIPManager::Event;

// A pair that is not listed is ignored, so a late timer or a second stop request does no harm to
// the current state. Connecting to Connecting is listed on purpose: changed settings must restart
// an attempt that is already under way. Error is left only by a start or a stop request.
constexpr Transition kTransitions[] = {
    {S::Disconnected, E::StartRequested, S::Connecting},
    {S::Connecting, E::TransportConnected, S::Connected},
    {S::Connecting, E::DataReceived, S::Connected},
    {S::Connecting, E::RecoverableError, S::Reconnecting},
    {S::Connecting, E::FatalError, S::Error},
    {S::Connecting, E::ConfigInvalid, S::Error},
    {S::Connecting, E::StopRequested, S::Disconnected},
    {S::Connected, E::RecoverableError, S::Reconnecting},
    {S::Connected, E::FatalError, S::Error},
    {S::Connected, E::StopRequested, S::Disconnected},
    {S::Connected, E::TransportSettingsChanged, S::Connecting},
    {S::Connecting, E::TransportSettingsChanged, S::Connecting},
    {S::Reconnecting, E::ReconnectTimerFired, S::Connecting},
    {S::Reconnecting, E::ReconnectLimitReached, S::Error},
    {S::Reconnecting, E::StopRequested, S::Disconnected},
    {S::Reconnecting, E::StartRequested, S::Connecting},
    {S::Error, E::StartRequested, S::Connecting},
    {S::Error, E::StopRequested, S::Disconnected},
};

} // namespace

NTRIPManager::NTRIPManager(QObject *parent)
    : QObject(parent)
    , _gga(new NTRIPGgaProvider(this))
    , _stats(new NTRIPConnectionStats(this))
    , _udpForwarder(new UdpForwarder(this))
    , _sourceTable(new NTRIPSourceTableController(this))
    , _debounceTimer(new OBKTimer(this))
    , _reconnectTimer(new OBKTimer(this))
{
    (void) connect(_gga, &NTRIPGgaProvider::sourceChanged, this, &NTRIPManager::ggaSourceChanged);
    (void) connect(_sourceTable, &NTRIPSourceTableController::mountpointSelected, this, [this](const QString &mountpoint) {
        // Only the setting is written. init() watches that fact, so the change comes back through
        // the debounce timer and reconnects a running connection to the new mountpoint.
        if (_settings) {
            _settings->ntripMountpoint()->setRawValue(mountpoint);
        }
    });
    // Each change restarts the timer, so a burst of edits, such as host, port and password, leads
    // to one _onSettingChanged() once they pause.
    _debounceTimer->setSingleShot(true);
    _debounceTimer->setInterval(kDebounceMsecs);
    (void) connect(_debounceTimer, &OBKTimer::timeout, this, &NTRIPManager::_onSettingChanged);
    // Single shot: every failed attempt arms it anew with its own delay.
    _reconnectTimer->setSingleShot(true);
    (void) connect(_reconnectTimer, &OBKTimer::timeout, this, [this] { (void) _dispatch(Event::ReconnectTimerFired); });
    // Stops the transport while the application object still exists, rather than leaving it to the
    // destructor.
    if (QCoreApplication::instance()) {
        (void) connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                       [this] { (void) _dispatch(Event::StopRequested); }, Qt::DirectConnection);
    }
    qCDebug(NTRIPManagerLog) << "NTRIPManager created";
}

// The stop request runs while the child objects it works on still exist; QObject deletes them only
// after this body. When already disconnected the event is ignored.
NTRIPManager::~NTRIPManager()
{
    qCDebug(NTRIPManagerLog) << "NTRIPManager destroyed";
    (void) _dispatch(Event::StopRequested);
}

// The mutex keeps two threads from creating two managers. The QPointer turns null when the
// application deletes its child, so a later call builds a new manager instead of returning a
// dangling pointer.
NTRIPManager *NTRIPManager::instance()
{
    static QMutex mutex;
    static QPointer<NTRIPManager> manager;
    const QMutexLocker locker(&mutex);
    if (!manager) {
        manager = new NTRIPManager(QCoreApplication::instance());
    }
    return manager;
}

int NTRIPManager::reconnectDelayMsecs(int attempt)
{
    // Doubles from one second and levels off: attempts 0 to 4 wait 1, 2, 4, 8 and 16 s, later ones
    // 30 s. The inner limit keeps the shift small however high the count climbs. The attempt must
    // not be negative.
    return qMin(1000 << qMin(attempt, 5), 30000);
}

RTCMMavlink *NTRIPManager::rtcmMavlink() const
{
    return _rtcmMavlink.data();
}

NTRIPTransport *NTRIPManager::transport() const
{
    return _transport.data();
}

QString NTRIPManager::ggaSource() const
{
    return _gga->currentSource();
}

QObject *NTRIPManager::sourceTableControllerObject() const
{
    return _sourceTable;
}

void NTRIPManager::fetchMountpoints()
{
    if (!_settings) {
        return;
    }
    Vehicle *vehicle = MultiVehicleManager::instance()->activeVehicle();
    // Without an active vehicle the coordinate is invalid, and the list then keeps the caster's
    // order with no distances. The settings are read afresh, so edits still waiting for the
    // debounce count already.
    _sourceTable->fetch(NTRIPTransportConfig::fromSettings(_settings), vehicle ? vehicle->coordinate() : QGeoCoordinate());
}

void NTRIPManager::selectMountpoint(const QString &mountpoint)
{
    _sourceTable->selectMountpoint(mountpoint);
}

QObject *NTRIPManager::connectionStatsObject() const
{
    return _stats;
}

QObject *NTRIPManager::rtcmMavlinkObject() const
{
    return _rtcmMavlink.data();
}

QObject *NTRIPManager::rtcmUdpInputObject() const
{
    return _udpInput;
}

void NTRIPManager::init()
{
    // A second run would connect every setting twice and create another UDP input.
    if (_initialized) {
        qCWarning(NTRIPManagerLog) << "NTRIPManager::init() called more than once";
        return;
    }
    _initialized = true;

    _settings = SettingsManager::instance()->ntripSettings();
    if (!_settings) {
        qCCritical(NTRIPManagerLog) << "init: NTRIPSettings unavailable — SettingsManager not ready?";
    } else {
        // These facts go through the debounce timer. The GGA settings below take effect at once,
        // since they need no new connection.
        for (Fact *fact : {_settings->ntripServerConnectEnabled(), _settings->ntripServerHostAddress(),
                           _settings->ntripServerPort(), _settings->ntripUsername(), _settings->ntripPassword(),
                           _settings->ntripMountpoint(), _settings->ntripWhitelist(), _settings->ntripUseTls(),
                           _settings->ntripAllowSelfSignedCerts(), _settings->ntripUdpForwardEnabled(),
                           _settings->ntripUdpTargetAddress(), _settings->ntripUdpTargetPort()}) {
            (void) connect(fact, &Fact::rawValueChanged, _debounceTimer, [this] { _debounceTimer->start(); });
        }
        Fact *ggaSource = _settings->ntripGgaPositionSource();
        Fact *ggaInterval = _settings->ntripGgaIntervalSec();
        // Applied once by hand, because rawValueChanged reports only later changes.
        _gga->_onPositionSourceChanged(ggaSource);
        _gga->_onIntervalChanged(ggaInterval);
        (void) connect(ggaSource, &Fact::rawValueChanged, _gga, [this, ggaSource] { _gga->_onPositionSourceChanged(ggaSource); });
        (void) connect(ggaInterval, &Fact::rawValueChanged, _gga, [this, ggaInterval] { _gga->_onIntervalChanged(ggaInterval); });
        // Turning self-signed certificates off forgets the ones accepted so far.
        (void) connect(_settings->ntripAllowSelfSignedCerts(), &Fact::rawValueChanged, this, [](const QVariant &value) {
            if (!value.toBool()) {
                NTRIPCertificatePins::forgetAll();
            }
        });
    }

    if (!_rtcmMavlink) {
        // Belongs to the application when there is one, not to this manager, so it is reached
        // through a guarded pointer that is tested before each use.
        QObject *parent = QCoreApplication::instance() ? static_cast<QObject *>(QCoreApplication::instance())
                                                      : static_cast<QObject *>(this);
        _rtcmMavlink = new RTCMMavlink(parent);
        _rtcmMavlink->setObjectName(QStringLiteral("RTCMMavlink"));
    }

    if (_settings) {
        // Created only with settings at hand; _updateRtcmUdpInput() relies on both pointers and is
        // connected nowhere else.
        _udpInput = new RTCMUdpInput(quint16(_settings->rtcmUdpInputPort()->rawValue().toUInt()), this);
        (void) connect(_udpInput, &RTCMUdpInput::rtcmDataReceived, this, &NTRIPManager::_forwardFromUdp);
        for (Fact *fact : {_settings->rtcmUdpInputEnabled(), _settings->rtcmUdpInputPort(), _settings->rtcmUdpValidate(),
                           _settings->rtcmUdpAllowedSender()}) {
            (void) connect(fact, &Fact::rawValueChanged, this, &NTRIPManager::_updateRtcmUdpInput);
        }
        // Brings the input to the stored settings now, without waiting for a change.
        _updateRtcmUdpInput();
    }
    // Connects at startup if NTRIP was left enabled; without settings it does nothing.
    _onSettingChanged();
}

// Returns whether the event was taken. It can be called again from inside _enterState(), which
// happens when entering a state fails straight away.
bool NTRIPManager::_dispatch(Event event, const QString &message)
{
    for (const Transition &transition : kTransitions) {
        if (transition.from == _status && transition.event == event) {
            // Asked for again after giving up or stopping: a fresh run of attempts.
            if (event == Event::StartRequested && (_status == Disconnected || _status == Error)) {
                // Not done for a start request while reconnecting: editing a setting then retries
                // at once but keeps the count, so the limit still holds.
                _attempts = 0;
            }
            _enterState(transition.to, message);
            return true;
        }
    }
    qCDebug(NTRIPManagerLog) << "NTRIP event" << int(event) << "ignored in state" << int(_status);
    return false;
}

void NTRIPManager::_setStatusMessage(const QString &message)
{
    if (message != _statusMessage) {
        _statusMessage = message;
        emit statusMessageChanged();
    }
}

// With `always` the signal goes out even if the status is unchanged, so each new connection is
// announced.
void NTRIPManager::_setCasterStatus(CasterStatus status, bool always)
{
    if (status != _casterStatus || always) {
        _casterStatus = status;
        emit casterStatusChanged(status);
    }
}

// Records the state and its text, tells listeners, then does the state's work. An empty message
// selects a standard text, except for Error, where each dispatch leading there passes its own.
void NTRIPManager::_enterState(ConnectionStatus state, const QString &message)
{
    QString text = message;
    if (text.isEmpty()) {
        switch (state) {
        case Disconnected:
            text = tr("Disconnected");
            break;
        case Connecting:
            text = tr("Connecting...");
            break;
        case Connected:
            text = tr("Connected");
            break;
        case Reconnecting:
            text = tr("Reconnecting...");
            break;
        case Error:
            break;
        }
    }
    const ConnectionStatus old = _status;
    // Set before the work below, because that work may dispatch another event, and _dispatch()
    // must then look it up from the new state. Bad settings, for instance, go from Connecting to
    // Error inside this very call.
    _status = state;
    // Remembered before the text is overwritten, so the signal goes out after both fields hold
    // their new values.
    const bool messageChanged = text != _statusMessage;
    _statusMessage = text;
    // Re-entering Connecting changes no status, so only the work is repeated.
    if (old != state) {
        qCDebug(NTRIPManagerLog) << "NTRIP state" << old << "→" << state << text;
        emit connectionStatusChanged();
    }
    if (messageChanged) {
        emit statusMessageChanged();
    }

    switch (state) {
    case Disconnected:
    case Error:
        // Ends everything that belongs to a connection, including a pending retry, which would
        // otherwise fire later. Error is torn down like Disconnected and differs in status and
        // text.
        _reconnectTimer->stop();
        _stopTransport();
        _gga->stop();
        _stats->stop();
        _udpForwarder->stop();
        _setSecurityWarning({});
        // Back to defaults, as no connection is using any settings now.
        _liveConfig = NTRIPTransportConfig();
        break;
    case Connecting:
        _startTransport();
        break;
    case Connected:
        // A connection that came up ends the series of failures, so the next one starts again with
        // the one-second delay.
        _attempts = 0;
        _setCasterStatus(CasterConnected, true);
        // Position sentences go out through this transport, so the provider starts once the
        // connection is up.
        _gga->start(_transport);
        _stats->start();
        break;
    // The UDP forwarder keeps its setup here, since the next attempt configures it again anyway.
    case Reconnecting: {
        _stopTransport();
        _gga->stop();
        _stats->stop();
        // Read before the count goes up, so the wait matches the one _onTransportError() has just
        // put in the status text.
        const int delay = reconnectDelayMsecs(_attempts);
        ++_attempts;
        if (_attempts < kMaxAttempts) {
            _reconnectTimer->start(delay);
        } else {
            (void) _dispatch(Event::ReconnectLimitReached, tr("Gave up after %1 reconnect attempts").arg(kMaxAttempts));
        }
        break;
    }
    }
}

void NTRIPManager::_startTransport()
{
    // A start request can arrive while a retry is pending; the timer must not fire into the new
    // attempt.
    _reconnectTimer->stop();
    _setSecurityWarning({});
    // After a settings change the old transport is still running here, and two must not feed
    // corrections at once.
    _stopTransport();
    if (!_settings) {
        (void) _dispatch(Event::ConfigInvalid, tr("Settings unavailable"));
        return;
    }
    const NTRIPTransportConfig config = NTRIPTransportConfig::fromSettings(_settings);
    // Comes before validation, as forwarding has its own target and is switched by its own
    // setting.
    _applyUdpForwarderConfig(config);
    const QString invalid = config.validate();
    if (!invalid.isEmpty()) {
        qCWarning(NTRIPManagerLog) << "NTRIP config invalid:" << invalid << "host=" << config.host << " port=" << config.port;
        (void) _dispatch(Event::ConfigInvalid, invalid);
        return;
    }
    qCDebug(NTRIPManagerLog) << "startTransport: host=" << config.host << " port=" << config.port
                             << " mount=" << config.mountpoint;
    // Replaces the general "Connecting..." text that _enterState() has just set.
    _setStatusMessage(tr("Connecting to %1:%2...").arg(config.host).arg(config.port));
    _stats->reset();
    // Kept so that _onSettingChanged() can tell which settings the running connection really uses.
    _liveConfig = config;
    auto *transport = new NTRIPHttpTransport(config, this);
    _transport = transport;
    // Queued: the handler may delete the transport. A transport that was stopped meanwhile
    // may still have errors on their way; they are not this connection's.
    (void) connect(transport, &NTRIPTransport::error, this,
                   [this, transport](NTRIPErrors::NTRIPError code, const QString &detail) {
                       // The captured pointer is only compared, not followed, as its object may be
                       // gone by now.
                       if (_transport.data() != transport) {
                           qCDebug(NTRIPManagerLog) << "Ignoring late error of a stopped transport:" << detail;
                           return;
                       }
                       _onTransportError(code, detail);
                   },
                   Qt::QueuedConnection);
    (void) connect(transport, &NTRIPTransport::connected, this, [this] { (void) _dispatch(Event::TransportConnected); });
    (void) connect(transport, &NTRIPTransport::RTCMDataUpdate, this, &NTRIPManager::_rtcmDataReceived);
    (void) connect(transport, &NTRIPTransport::plaintextCredentialsWarning, this,
                   &NTRIPManager::_onPlaintextCredentialsWarning);
    // Called after the connections are made, so a signal sent from within start() is not lost.
    transport->start();
    qCDebug(NTRIPManagerLog) << "NTRIP transport started";
}

// Clears the pointer first, so that code running during stop() finds no current transport, then
// cuts the signals, so that stopping reports nothing back here. Deletion waits for the event loop,
// since the caller may be inside one of the transport's signals.
void NTRIPManager::_stopTransport()
{
    if (!_transport) {
        return;
    }
    NTRIPTransport *transport = _transport;
    _transport.clear();
    (void) transport->disconnect(this);
    transport->stop();
    transport->deleteLater();
}

void NTRIPManager::_onTransportError(NTRIPErrors::NTRIPError code, const QString &detail)
{
    qCWarning(NTRIPManagerLog) << "NTRIP error:" << code << detail;
    _setCasterStatus(code == NTRIPErrors::NTRIPError::NoLocation ? CasterNoLocation : CasterError);
    // A wrong password or an unknown mountpoint does not get better by asking again.
    const bool fatal = code == NTRIPErrors::NTRIPError::AuthFailed || code == NTRIPErrors::NTRIPError::InvalidConfig
                       || code == NTRIPErrors::NTRIPError::InvalidMountpoint;
    // A switch turned off in the meantime also ends the attempt here, without waiting for the
    // debounced setting change.
    if (_isEnabled() && !fatal) {
        // Only for the text and the log; _enterState() works out the same delay again when it arms
        // the timer. A first failure reads "Reconnecting in 1s".
        const int delay = reconnectDelayMsecs(_attempts);
        qCDebug(NTRIPManagerLog) << "NTRIP reconnecting in" << delay << "ms (attempt" << _attempts + 1 << ")";
        (void) _dispatch(Event::RecoverableError, tr("Reconnecting in %1s: %2").arg(delay / 1000).arg(detail));
    } else {
        (void) _dispatch(Event::FatalError, detail);
    }
}

void NTRIPManager::_onPlaintextCredentialsWarning()
{
    qCWarning(NTRIPManagerLog) << "Credentials sent without TLS encryption — enable TLS in NTRIP settings";
    _setSecurityWarning(tr("Credentials are being sent without TLS encryption."));
}

// An empty text takes the warning away, which happens at each start and when the connection ends.
void NTRIPManager::_setSecurityWarning(const QString &warning)
{
    if (warning != _securityWarning) {
        _securityWarning = warning;
        emit securityWarningChanged();
    }
}

// Takes each message to the statistics, the MAVLink sender and the UDP forwarder, in that order.
// An empty message is not counted.
void NTRIPManager::_rtcmDataReceived(const QByteArray &message, int messageId)
{
    if (!message.isEmpty()) {
        _stats->recordMessage(message.size(), messageId);
    }
    qCDebug(NTRIPManagerLog) << "NTRIP forwarding RTCM:" << message.size() << "bytes";
    if (_rtcmMavlink) {
        _rtcmMavlink->RTCMDataUpdate(message);
        // Data proves the connection works, so it completes Connecting even if the transport's
        // connected signal has not come. In other states the event is ignored.
        if (_status != Connected) {
            (void) _dispatch(Event::DataReceived);
        }
    } else {
        qCWarning(NTRIPManagerLog) << "RTCMMavlink not ready; dropping" << message.size() << "bytes";
    }
    _udpForwarder->forward(message);
}

// False as well when the settings or the fact are missing, so nothing connects before init().
bool NTRIPManager::_isEnabled() const
{
    return _settings && _settings->ntripServerConnectEnabled()
           && _settings->ntripServerConnectEnabled()->rawValue().toBool();
}

// Compares what the user wants with what is running and picks the mildest remedy: stop, reconnect,
// adjust in place or start. Outside Connecting and Connected, any watched change made while
// enabled asks for a start, so correcting a setting after an error tries again without further
// action.
void NTRIPManager::_onSettingChanged()
{
    if (!_settings) {
        return;
    }
    if (!_isEnabled()) {
        if (_status == Reconnecting) {
            _attempts = 0;
        }
        (void) _dispatch(Event::StopRequested);
        return;
    }
    if (_status == Connecting || _status == Connected) {
        const NTRIPTransportConfig config = NTRIPTransportConfig::fromSettings(_settings);
        // These fields shape the connection itself and cannot be changed on an open one. The
        // whitelist and the UDP target are left out because they can be applied while data flows.
        const bool sameTransport = config.host == _liveConfig.host && config.port == _liveConfig.port
                                   && config.username == _liveConfig.username
                                   && config.password == _liveConfig.password
                                   && config.mountpoint == _liveConfig.mountpoint && config.useTls == _liveConfig.useTls
                                   && config.allowSelfSignedCerts == _liveConfig.allowSelfSignedCerts;
        if (!sameTransport) {
            qCDebug(NTRIPManagerLog) << "NTRIP transport-affecting setting changed, reconnecting";
            (void) _dispatch(Event::TransportSettingsChanged);
            return;
        }
        if (config.udpForwardEnabled != _liveConfig.udpForwardEnabled
            || config.udpTargetAddress != _liveConfig.udpTargetAddress
            || config.udpTargetPort != _liveConfig.udpTargetPort) {
            qCDebug(NTRIPManagerLog) << "NTRIP UDP forward settings changed, reconfiguring in place";
            _applyUdpForwarderConfig(config);
        }
        // The whitelist text is compared, not the parsed list, so a changed blank applies the same
        // numbers once more.
        if (config.whitelist != _liveConfig.whitelist && _transport) {
            qCDebug(NTRIPManagerLog) << "NTRIP RTCM whitelist changed, applying to live parser";
            _transport->setWhitelist(NTRIPTransportConfig::parseWhitelist(config.whitelist));
        }
        // Recorded after the in-place changes, so the next comparison does not apply them again.
        _liveConfig = config;
        return;
    }
    (void) _dispatch(Event::StartRequested);
}

void NTRIPManager::_applyUdpForwarderConfig(const NTRIPTransportConfig &config)
{
    if (!config.udpForwardEnabled) {
        _udpForwarder->stop();
        return;
    }
    // A refused target is logged and does not hold up the connection; corrections still reach
    // MAVLink.
    if (!_udpForwarder->configure(config.udpTargetAddress, config.udpTargetPort)) {
        qCWarning(NTRIPManagerLog) << "UDP forward config invalid:" << config.udpTargetAddress << config.udpTargetPort;
    }
}

// Port, validation and sender are set before start(), so the input begins with the current values.
// Needs _settings and _udpInput, which init() provides before connecting it.
void NTRIPManager::_updateRtcmUdpInput()
{
    _udpInput->setPort(quint16(_settings->rtcmUdpInputPort()->rawValue().toUInt()));
    _udpInput->setValidate(_settings->rtcmUdpValidate()->rawValue().toBool());
    _udpInput->setAllowedSender(_settings->rtcmUdpAllowedSender()->rawValue().toString());
    if (_settings->rtcmUdpInputEnabled()->rawValue().toBool()) {
        (void) _udpInput->start();
    } else {
        _udpInput->stop();
    }
}

// Goes to MAVLink alone: these bytes do not count in the caster statistics and are not sent out
// again by the UDP forwarder.
void NTRIPManager::_forwardFromUdp(const QByteArray &data)
{
    if (!_rtcmMavlink) {
        qCWarning(NTRIPManagerLog) << "RTCMMavlink not ready; dropping" << data.size() << "bytes";
        return;
    }
    _rtcmMavlink->RTCMDataUpdate(data);
}

// QML reads the manager's states by name but never creates it.
static void obkRegisterNTRIPManagerQmlType()
{
    // Enum names become usable in QML, while an attempt to create the type there fails with the
    // given text.
    qmlRegisterUncreatableType<NTRIPManager>("OBK", 1, 0, "NTRIPManager", QStringLiteral("Reference only"));
}
// Runs the registration when the application object is constructed, ahead of QML loaded after
// that.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterNTRIPManagerQmlType)
