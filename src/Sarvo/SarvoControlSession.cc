/*
 * Takes, holds and gives back the pilot role for one tower, and streams channel values while
 * piloting. Taking control runs from a REST claim through reading the tower list for the radio
 * settings to an init_radio command, whose acknowledgement starts the stream. Giving it back runs
 * from stop_radio through a REST change to spec to a check that no pilot is listed any more.
 * _state decides which answers count, and there is one slot for a REST wait and one for a hardware
 * command. _roleClaimed outlives reset(), so a lost connection can be resumed or the role given
 * back later.
 */
#include "SarvoControlSession.h"

#include "SarvoApiClient.h"
#include "SarvoChannelMap.h"
#include "SarvoCrsfTx.h"
#include "SarvoOperationLog.h"

#include "Utilities/Time/OBKTimer.h"

namespace {

// Anything but a JSON string comes out empty, so an id sent as the number 5 does not match the
// text 5.
QString textOf(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

// NoCommand would also give init_radio, so only a real command may be passed.
QString wireName(SarvoControlSession::HardwareCommand command)
{
    return command == SarvoControlSession::StopRadio ? QStringLiteral("stop_radio") : QStringLiteral("init_radio");
}

void logControl(const QString &operation, bool success, const QString &errorType = {})
{
    logSarvoOperation(operation, success, 0, errorType);
}

} // namespace

SarvoControlSession::SarvoControlSession(SarvoApiClient *apiClient, SarvoSocketClient *socketClient,
                                         SarvoChannelMap *channelMap, const QString &mongoId, const QString &towerId,
                                         const QString &userId, bool terminalOnline, double crsfTxRateHz, QObject *parent)
    : QObject(parent)
    , _apiClient(apiClient)
    , _socketClient(socketClient)
    , _channelMap(channelMap)
    , _mongoId(mongoId)
    , _towerId(towerId)
    , _userId(userId)
    , _crsfTxRateHz(crsfTxRateHz)
    , _terminalOnline(terminalOnline)
    , _verificationTimer(new OBKTimer(this))
    , _restWaitTimer(new OBKTimer(this))
{
    _verificationTimer->setSingleShot(true);
    // Gives the controls_updated event this long to confirm a release before the tower list is
    // read instead.
    _verificationTimer->setInterval(kAckTimeoutMs);
    connect(_verificationTimer, &OBKTimer::timeout, this, &SarvoControlSession::_verifyRelease);
    _restWaitTimer->setSingleShot(true);
    _restWaitTimer->setInterval(kRestWaitMs);
    // The REST client drops an older request silently when another caller starts one: without
    // this bound a dropped claim or release would hold the session where it is until reset.
    connect(_restWaitTimer, &OBKTimer::timeout, this, [this] {
        if (_restWait != RestWait::None) {
            _failControl(tr("Sarvo did not answer in time"));
        }
    });

    if (_socketClient) {
        _socketClient->subscribe(QStringLiteral("towers:controls_updated"));
        connect(_socketClient, &SarvoSocketClient::eventReceived, this, &SarvoControlSession::_handleEvent);
        connect(_socketClient, &SarvoSocketClient::stateChanged, this, &SarvoControlSession::_handleSocketState);
        connect(_socketClient, &SarvoSocketClient::acknowledgementReceived, this, &SarvoControlSession::_handleAcknowledgement);
        connect(_socketClient, &SarvoSocketClient::acknowledgementFailed, this, &SarvoControlSession::_handleAcknowledgementFailed);
    }
    if (_channelMap) {
        // Runs at each change of the channel values, but _updateBlockReason() emits only if the
        // reason differs.
        connect(_channelMap, &SarvoChannelMap::channelVectorChanged, this, &SarvoControlSession::_updateBlockReason);
        connect(_channelMap, &SarvoChannelMap::channelConfigChanged, this, &SarvoControlSession::_updateBlockReason);
        connect(_channelMap, &SarvoChannelMap::inputSourceChanged, this, &SarvoControlSession::_handleInputSource);
    }
    // Stored without a signal, as nobody can be connected to this object yet.
    _cachedBlockReason = blockReason();
}

SarvoControlSession::~SarvoControlSession()
{
    _dropRestWait();
    // As a child the transmitter would otherwise be deleted only in ~QObject(), when this class's
    // members are already gone.
    delete _transmitter;
    _transmitter = nullptr;
}

// The first obstacle wins, from the session itself down to the mapping: an offline tower with no
// joystick gives TerminalOffline. Later tests rely on earlier ones, as the channel map is known to
// exist when its mappings are checked.
SarvoControlSession::BlockReason SarvoControlSession::blockReason() const
{
    if (!_apiClient || !_socketClient) {
        return SessionUnavailable;
    }
    if (_mongoId.isEmpty() || _towerId.isEmpty() || _userId.isEmpty()) {
        return SessionIncomplete;
    }
    if (!_terminalOnline) {
        return TerminalOffline;
    }
    if (!_droneControlPermission) {
        return NoDroneControlPermission;
    }
    if (!_txPermission) {
        return NoTxPermission;
    }
    if (!_channelMap || !_channelMap->hasActiveJoystick()) {
        return NoJoystick;
    }
    if (!_channelMap->hasAnyMappedChannel()) {
        return NoMappedChannel;
    }
    return None;
}

QString SarvoControlSession::blockedReason() const
{
    switch (blockReason()) {
    case None: return {};
    case SessionUnavailable: return tr("Sarvo session is unavailable");
    case SessionIncomplete: return tr("Sarvo session is incomplete");
    case TerminalOffline: return tr("Terminal is offline");
    case NoDroneControlPermission: return tr("Account lacks terminal:operate capability");
    case NoTxPermission: return tr("Account has no transmitter permission");
    case NoJoystick: return tr("No joystick is connected");
    case NoMappedChannel: return tr("No channel is mapped");
    }
    return {};
}

void SarvoControlSession::_setState(State state)
{
    if (_state != state) {
        _state = state;
        emit stateChanged();
    }
}

void SarvoControlSession::_setErrorMessage(const QString &text)
{
    if (_errorMessage != text) {
        _errorMessage = text;
        emit errorChanged();
    }
}

// Compares with the last reported reason, so callers can run it after any change that might
// matter.
void SarvoControlSession::_updateBlockReason()
{
    const BlockReason reason = blockReason();
    if (reason != _cachedBlockReason) {
        _cachedBlockReason = reason;
        emit blockReasonChanged();
    }
}

// Starts only from Spectator; after an Error the session must be reset first. The first claim goes
// out without override, so a tower that already has a pilot leads to a question and not to a
// takeover.
void SarvoControlSession::takeControl()
{
    if (_state != Spectator || blockReason() != None) {
        return;
    }
    _overrideRequested = false;
    _setState(RequestingControl);
    _requestUserControl(QStringLiteral("pilot"), false);
}

void SarvoControlSession::confirmTakeover()
{
    if (_state != AwaitingTakeoverConfirmation) {
        return;
    }
    // With this set, a second tower_under_control answer ends in an error instead of asking again.
    _overrideRequested = true;
    _setState(RequestingControl);
    _requestUserControl(QStringLiteral("pilot"), true);
}

// The claim was refused before the question came up, so there is no role to give back.
void SarvoControlSession::cancelTakeoverRequest()
{
    if (_state != AwaitingTakeoverConfirmation) {
        return;
    }
    _overrideRequested = false;
    _setState(Spectator);
}

// The old wait is dropped first because the session has a single REST slot. The handler is
// connected before the request is sent, so an answer cannot be missed.
void SarvoControlSession::_requestUserControl(const QString &controlKey, bool override)
{
    _dropRestWait();
    if (!_apiClient) {
        _failControl(tr("Sarvo session is unavailable"));
        return;
    }
    _restWait = RestWait::UserControl;
    _userControlWait = connect(_apiClient, &SarvoApiClient::userControlSet, this, &SarvoControlSession::_handleUserControlSet);
    _restWaitTimer->start();
    _apiClient->setUserControl(_mongoId, controlKey, override, _userId);
}

// Notes why the list is wanted, since one handler serves three purposes. _handleTowers() does not
// check who asked, so a list fetched for another caller ends the wait as well.
void SarvoControlSession::_waitForTowers(RestWait purpose)
{
    _dropRestWait();
    _restWait = purpose;
    _towersWait = connect(_apiClient, &SarvoApiClient::towersFetched, this, &SarvoControlSession::_handleTowers);
    _restWaitTimer->start();
    _apiClient->fetchTowers();
}

// Disconnects both possible answers, whichever was awaited. With no wait active it changes
// nothing.
void SarvoControlSession::_dropRestWait()
{
    disconnect(_userControlWait);
    disconnect(_towersWait);
    _restWait = RestWait::None;
    _restWaitTimer->stop();
}

void SarvoControlSession::_handleTowers(const SarvoApiResult &result)
{
    // Kept in a local because _dropRestWait() sets the slot to None. The slot must be free before
    // the handler runs, as the handler may start the next wait.
    const RestWait purpose = _restWait;
    _dropRestWait();
    switch (purpose) {
    case RestWait::TowersForRadio: _handleTowersForRadio(result); break;
    case RestWait::TowersForVerification: _handleTowersForVerification(result); break;
    case RestWait::TowersForResume: _handleTowersForResume(result); break;
    default: break;
    }
}

// The state tells which request was answered: RequestingControl means the pilot claim,
// ReleasingControl the change to spec. In other states the answer is dropped.
void SarvoControlSession::_handleUserControlSet(const SarvoApiResult &result)
{
    _dropRestWait();
    if (_state == RequestingControl) {
        if (result.succeeded()) {
            // From here on a failure must give the role back, which _failControl() does when it
            // sees this flag.
            _roleClaimed = true;
            _announceControl(QStringLiteral("pilot"), _overrideRequested);
            _setState(StartingRadio);
            _waitForTowers(RestWait::TowersForRadio);
        } else if (!_overrideRequested && result.errorType == QLatin1String("tower_under_control")) {
            _setState(AwaitingTakeoverConfirmation);
            emit takeoverConfirmationRequired();
        } else {
            _failControl(tr("Taking control failed"));
        }
    } else if (_state == ReleasingControl) {
        if (result.succeeded()) {
            _announceControl(QStringLiteral("spec"), false);
            _setState(AwaitingReleaseVerification);
            // The REST answer alone does not end the release. An event for this tower settles it,
            // or else the tower list read when the timer runs out.
            _releaseVerificationPending = true;
            _verificationTimer->start();
        } else {
            _failControl(tr("Releasing control failed"));
        }
    }
}

// An open connection is not enough to send events; the namespace must have been joined too.
bool SarvoControlSession::_socketReady() const
{
    return _socketClient && _socketClient->state() == SarvoSocketClient::Connected && _socketClient->namespaceConnected();
}

// Builds the role as the key of a nested object; a takeover gives {"pilot": {"override": true,
// "user": {"_id": ...}}}.
QJsonObject SarvoControlSession::_userControlPayload(const QString &controlKey, bool override) const
{
    return QJsonObject{{controlKey, QJsonObject{{QStringLiteral("override"), override},
                                                {QStringLiteral("user"), QJsonObject{{QStringLiteral("_id"), _userId}}}}}};
}

// Skipped without an error if the socket is not ready, since the REST change has already been
// accepted.
void SarvoControlSession::_announceControl(const QString &controlKey, bool override)
{
    if (!_socketReady()) {
        return;
    }
    _socketClient->emitEvent(QStringLiteral("towers:controls_updated"),
                             QJsonObject{{QStringLiteral("tower_id"), _towerId},
                                         {QStringLiteral("userControl"), _userControlPayload(controlKey, override)}});
}

// Stand-by settings for a tower whose record has no complete radio block. The keys are the same
// wire names that radioConfigFromTower() writes.
QJsonObject SarvoControlSession::defaultRadioConfig()
{
    return QJsonObject{{QStringLiteral("device"), QStringLiteral("/dev/ttyAMA0")},
                       {QStringLiteral("baudrate"), 420000},
                       {QStringLiteral("failsafe_mode"), true},
                       {QStringLiteral("failsafe_delay"), 1000},
                       {QStringLiteral("direct_fc_mode"), true},
                       {QStringLiteral("hw_protocol"), QStringLiteral("crsf")}};
}

// Copies settings.radio from the record's key names to the wire names, all or nothing. One missing
// key or wrong type, such as a baudrate stored as text, gives an empty object, so stored and
// default values are never mixed.
QJsonObject SarvoControlSession::radioConfigFromTower(const QJsonObject &record)
{
    const QJsonObject radio = record.value(QStringLiteral("settings")).toObject().value(QStringLiteral("radio")).toObject();
    struct Key
    {
        const char *record;
        const char *wire;
        QJsonValue::Type type;
    };
    static const Key keys[] = {
        {"device", "device", QJsonValue::String},          {"baudrate", "baudrate", QJsonValue::Double},
        {"failsafeMode", "failsafe_mode", QJsonValue::Bool}, {"failsafeDelay", "failsafe_delay", QJsonValue::Double},
        {"directFCMode", "direct_fc_mode", QJsonValue::Bool}, {"hwProtocol", "hw_protocol", QJsonValue::String},
    };
    QJsonObject config;
    for (const Key &key : keys) {
        const QJsonValue value = radio.value(QLatin1String(key.record));
        if (value.type() != key.type) {
            return {};
        }
        config.insert(QLatin1String(key.wire), value);
    }
    return config;
}

// Either id is enough. A record without ids would match an empty id, but takeControl() and
// _tryResume() go no further while one of them is empty.
bool SarvoControlSession::_matchesTower(const QJsonObject &record) const
{
    return textOf(record.value(QStringLiteral("_id"))) == _mongoId || textOf(record.value(QStringLiteral("id"))) == _towerId;
}

QJsonObject SarvoControlSession::_radioConfigFromTowers(const SarvoApiResult &result) const
{
    if (result.succeeded() && result.data.isArray()) {
        const QJsonArray towers = result.data.toArray();
        for (const QJsonValue &element : towers) {
            if (!element.isObject() || !_matchesTower(element.toObject())) {
                continue;
            }
            const QJsonObject config = radioConfigFromTower(element.toObject());
            if (!config.isEmpty()) {
                return config;
            }
            // This was the right tower but its settings are unusable, so the search ends and the
            // defaults are used.
            break;
        }
    }
    logControl(QStringLiteral("controlSession.radioConfigFallback"), false, QStringLiteral("radio_config_unavailable"));
    return defaultRadioConfig();
}

void SarvoControlSession::_handleTowersForRadio(const SarvoApiResult &result)
{
    // The session may have been reset or have failed since the list was requested; the radio must
    // not be started then.
    if (_state != StartingRadio) {
        return;
    }
    _radioConfig = _radioConfigFromTowers(result);
    _sendHardwareCommand(InitRadio);
}

// Without a socket, a failed init_radio ends in Error, while a failed stop_radio still goes on to
// the release, so the role is not kept because of a stop that cannot be sent.
void SarvoControlSession::_sendHardwareCommand(HardwareCommand command)
{
    if (!_socketClient) {
        const QString text = tr("Sarvo socket client is unavailable");
        if (command == InitRadio) {
            _failControl(text);
        } else {
            _setErrorMessage(text);
            _beginRelease();
        }
        return;
    }
    const QJsonObject payload{{QStringLiteral("tower_id"), _towerId},
                              {QStringLiteral("cmd"), wireName(command)},
                              {QStringLiteral("config"), _radioConfig}};
    // Set before sending, because _ackMatches() needs it if the failure is reported inside
    // emitWithAck().
    _pendingHardwareCommand = command;
    _pendingAckId = -1;
    _ackIdPending = true;
    // A failure found at once is reported inside this call, before the id is known.
    const qint64 id = _socketClient->emitWithAck(QStringLiteral("towers:hw_control"), payload, kAckTimeoutMs);
    _ackIdPending = false;
    // If that failure has already been handled, the command is NoCommand again and the returned id
    // must not be stored.
    if (_pendingHardwareCommand != NoCommand) {
        _pendingAckId = id;
    }
}

// While _ackIdPending is set any id matches, because the real one is not known yet. Afterwards the
// id must be equal, which keeps out answers to earlier commands and to the stop_radio sent by
// releaseRoleNow().
bool SarvoControlSession::_ackMatches(qlonglong requestId, const QString &eventName) const
{
    return eventName == QLatin1String("towers:hw_control") && _pendingHardwareCommand != NoCommand
           && (_ackIdPending || requestId == _pendingAckId);
}

void SarvoControlSession::_handleAcknowledgement(qlonglong requestId, const QString &eventName, const QJsonValue &payload)
{
    if (!_ackMatches(requestId, eventName)) {
        return;
    }
    const HardwareCommand command = _pendingHardwareCommand;
    // The slot is emptied before the answer is acted on, so a second answer to the same command is
    // ignored.
    _pendingHardwareCommand = NoCommand;
    _pendingAckId = -1;
    QJsonObject answer;
    if (payload.isObject()) {
        answer = payload.toObject();
    } else if (payload.isArray()) {
        // The answer may come wrapped in an array. An empty array gives an empty object, which has
        // no status and so counts as rejected.
        answer = payload.toArray().first().toObject();
    }
    const bool accepted = textOf(answer.value(QStringLiteral("status"))) == QLatin1String("ok");
    const QString message = textOf(answer.value(QStringLiteral("message")));
    if (command == InitRadio) {
        if (accepted) {
            _setErrorMessage(QString());
            // Piloting begins only with the tower's ok; a failure to start the stream then moves
            // on to Error.
            _setState(Piloting);
            _startCrsfTransmission();
        } else {
            _failControl(message.isEmpty() ? tr("Radio initialization was rejected") : message);
        }
    } else {
        // A rejected stop is shown as an error, but the role is released all the same.
        _setErrorMessage(accepted ? QString() : (message.isEmpty() ? tr("Stopping the radio was rejected") : message));
        _beginRelease();
    }
}

// Follows the same split as a rejected answer: init_radio fails the session, stop_radio continues
// with the release.
void SarvoControlSession::_handleAcknowledgementFailed(qlonglong requestId, const QString &eventName,
                                                       SarvoSocketClient::AckError error, const QString &message)
{
    if (!_ackMatches(requestId, eventName)) {
        return;
    }
    const HardwareCommand command = _pendingHardwareCommand;
    _pendingHardwareCommand = NoCommand;
    _pendingAckId = -1;
    QString text;
    if (error == SarvoSocketClient::Timeout) {
        text = QStringLiteral("%1 acknowledgement timed out").arg(wireName(command));
    } else {
        text = message.isEmpty() ? QStringLiteral("%1 acknowledgement failed").arg(wireName(command)) : message;
    }
    if (command == InitRadio) {
        _failControl(text);
    } else {
        _setErrorMessage(text);
        _beginRelease();
    }
}

void SarvoControlSession::_startCrsfTransmission()
{
    // Keeps it to one transmitter at a time.
    _stopCrsfTransmission();
    // The transmitter holds a guarded pointer, so if the channel map is destroyed it gets an empty
    // list instead of reading a deleted object.
    QPointer<SarvoChannelMap> channelMap = _channelMap;
    _transmitter = new SarvoCrsfTx(
        _socketClient,
        [channelMap] { return channelMap ? channelMap->channelVector() : QList<int>(); }, _towerId, _crsfTxRateHz, this);
    connect(_transmitter, &SarvoCrsfTx::failed, this, [this] { _failControl(tr("The channel stream was refused")); });
    // Piloting without a stream would leave the pilot role held with no control behind it.
    if (!_transmitter->start()) {
        _failControl(tr("The channel stream could not start"));
    }
}

void SarvoControlSession::_stopCrsfTransmission()
{
    if (!_transmitter) {
        return;
    }
    // The member is cleared first, so a nested call finds nothing left to stop. Deletion is put
    // off because this can run from the transmitter's own failed signal.
    SarvoCrsfTx *transmitter = std::exchange(_transmitter, nullptr);
    transmitter->stop();
    transmitter->disconnect(this);
    transmitter->deleteLater();
}

void SarvoControlSession::releaseControl()
{
    if (_state != Piloting) {
        return;
    }
    // The channel stream ends before stop_radio is sent, so no new values follow the command.
    _stopCrsfTransmission();
    _setState(StoppingRadio);
    _sendHardwareCommand(StopRadio);
}

void SarvoControlSession::_beginRelease()
{
    // The role counts as given back from here, so if the spec request fails, _failControl() does
    // not send another release.
    _roleClaimed = false;
    _setState(ReleasingControl);
    _requestUserControl(QStringLiteral("spec"), false);
}

// Runs when no event settled the release in time. The pending flag stays set during the fetch, so
// whichever comes first, event or list, decides.
void SarvoControlSession::_verifyRelease()
{
    if (!_releaseVerificationPending) {
        return;
    }
    if (!_apiClient) {
        _releaseVerificationPending = false;
        _failReleaseVerification(tr("Release could not be verified"));
        return;
    }
    _waitForTowers(RestWait::TowersForVerification);
}

void SarvoControlSession::_handleTowersForVerification(const SarvoApiResult &result)
{
    if (!_releaseVerificationPending) {
        return;
    }
    // Cleared before the result is known, so that retryReleaseVerification() is allowed after a
    // failure.
    _releaseVerificationPending = false;
    if (result.succeeded() && result.data.isArray()) {
        const QJsonArray towers = result.data.toArray();
        for (const QJsonValue &element : towers) {
            if (element.isObject() && _matchesTower(element.toObject())) {
                if (_listsPilot(element.toObject().value(QStringLiteral("userControl")).toObject())) {
                    _failReleaseVerification(tr("The terminal still reports a pilot"));
                } else {
                    _finishRelease();
                }
                return;
            }
        }
    }
    _failReleaseVerification(tr("Release could not be verified"));
}

void SarvoControlSession::_finishRelease()
{
    logControl(QStringLiteral("controlSession.released"), true);
    _setState(Spectator);
}

// Leaves the state at AwaitingReleaseVerification, where the check can be retried.
void SarvoControlSession::_failReleaseVerification(const QString &reason)
{
    logControl(QStringLiteral("controlSession.releaseVerification"), false, QStringLiteral("release_unverified"));
    _setErrorMessage(reason);
    emit releaseVerificationFailed(reason);
}

// Repeats only the check, not the release. It does nothing while a check is running, and it waits
// for an event again before reading the list.
void SarvoControlSession::retryReleaseVerification()
{
    if (_state != AwaitingReleaseVerification || _releaseVerificationPending) {
        return;
    }
    _releaseVerificationPending = true;
    _verificationTimer->start();
}

// Undefined, null and {} mean no pilot. Any other value counts as one, even if it names no user,
// so an unclear record is not read as a free tower.
bool SarvoControlSession::_listsPilot(const QJsonObject &userControl)
{
    const QJsonValue pilot = userControl.value(QStringLiteral("pilot"));
    return !(pilot.isUndefined() || pilot.isNull() || (pilot.isObject() && pilot.toObject().isEmpty()));
}

bool SarvoControlSession::_pilotIsMe(const QJsonObject &userControl) const
{
    return _listsPilot(userControl)
           && textOf(userControl.value(QStringLiteral("pilot")).toObject().value(QStringLiteral("user")).toObject().value(
                  QStringLiteral("_id")))
                  == _userId;
}

// Events for other towers are passed over, and the first entry for this tower decides.
void SarvoControlSession::_handleEvent(const QString &eventName, const QJsonArray &arguments)
{
    if (eventName != QLatin1String("towers:controls_updated")) {
        return;
    }
    for (const QJsonValue &argument : arguments) {
        const QJsonObject element = argument.toObject();
        if (textOf(element.value(QStringLiteral("tower_id"))) != _towerId) {
            continue;
        }
        const QJsonObject userControl = element.value(QStringLiteral("userControl")).toObject();
        // A running release check comes first: the event answers it, and the timer is stopped so
        // that no list is read.
        if (_releaseVerificationPending) {
            _releaseVerificationPending = false;
            _verificationTimer->stop();
            if (_listsPilot(userControl)) {
                _failReleaseVerification(tr("The terminal still reports a pilot"));
            } else {
                _finishRelease();
            }
            return;
        }
        // While a resume waits, an event that does not name this user as pilot ends it, since a
        // resume may only continue a role still held.
        if (_resumePending && !_pilotIsMe(userControl)) {
            _abandonResume(tr("Control was not restored: the pilot role changed"), QStringLiteral("pilot_role_changed"));
        } else if (_listsPilot(userControl) && !_pilotIsMe(userControl)) {
            // The role now belongs to someone else. Clearing the flag keeps a later disconnect
            // from releasing their role, and it must happen before loseControl() changes the
            // state.
            if (_state == StartingRadio || _state == Piloting) {
                _roleClaimed = false;
            }
            loseControl(tr("Control was taken over by another user"), QStringLiteral("controlSession.externalTakeover"), false);
        }
        return;
    }
}

// Any state other than Connected counts as a lost connection. The resume is only marked here and
// tried on the next Connected.
void SarvoControlSession::_handleSocketState()
{
    if (_socketClient && _socketClient->state() == SarvoSocketClient::Connected) {
        _tryResume();
    } else {
        loseControl(tr("Connection to Sarvo was lost"), QStringLiteral("controlSession.connectionLost"), true);
    }
}

void SarvoControlSession::_handleInputSource()
{
    _updateBlockReason();
    if (!_channelMap || _channelMap->hasActiveJoystick()) {
        return;
    }
    // loseControl() does not act in these two states, so an open claim or question is ended here.
    // The message is set after the reset.
    if (_state == RequestingControl || _state == AwaitingTakeoverConfirmation) {
        reset();
        _setErrorMessage(tr("Controller input was lost"));
    } else {
        loseControl(tr("Controller input was lost"), QStringLiteral("controlSession.inputLost"), false);
    }
}

// Acts only in StartingRadio and Piloting, so calls in other states are harmless. It sends no
// release: _roleClaimed stays as it was, which a resume relies on.
void SarvoControlSession::loseControl(const QString &message, const QString &operation, bool resume)
{
    if (_state != StartingRadio && _state != Piloting) {
        return;
    }
    reset();
    // Must follow reset(), which clears this flag.
    _resumePending = resume;
    _setErrorMessage(message);
    logControl(operation, false, QStringLiteral("control_lost"));
}

// Going offline only updates the block reason; the caller ends control itself through
// loseControl(). Coming back tries a pending resume.
void SarvoControlSession::setTerminalOnline(bool online)
{
    if (online == _terminalOnline) {
        return;
    }
    _terminalOnline = online;
    _updateBlockReason();
    if (online) {
        _tryResume();
    }
}

// Both flags get the same value, and blockReason() tests drone control first, so a loss shows as
// NoDroneControlPermission. The reset also cancels a pending resume.
void SarvoControlSession::setOperatePermission(bool allowed)
{
    if (_droneControlPermission != allowed || _txPermission != allowed) {
        _droneControlPermission = allowed;
        _txPermission = allowed;
    }
    if (!allowed) {
        reset();
    }
    _updateBlockReason();
}

// Called from several triggers, as socket and tower may come back in either order; it goes ahead
// once every condition holds. No new claim is sent: the tower list must show that the role is
// still held.
void SarvoControlSession::_tryResume()
{
    if (!_resumePending || _state != Spectator || !_apiClient || !_socketClient
        || _socketClient->state() != SarvoSocketClient::Connected || blockReason() != None) {
        return;
    }
    _setState(StartingRadio);
    _waitForTowers(RestWait::TowersForResume);
}

// Continues only if the record names this user as pilot. No pilot, another pilot, a missing tower
// or a failed read each end the resume with a reason of their own in the log.
void SarvoControlSession::_handleTowersForResume(const SarvoApiResult &result)
{
    if (_state != StartingRadio || !_resumePending) {
        return;
    }
    if (!result.succeeded() || !result.data.isArray()) {
        _abandonResume(tr("Control could not be restored"), QStringLiteral("tower_read_failed"));
        return;
    }
    const QJsonArray towers = result.data.toArray();
    for (const QJsonValue &element : towers) {
        if (!element.isObject() || !_matchesTower(element.toObject())) {
            continue;
        }
        const QJsonObject userControl = element.toObject().value(QStringLiteral("userControl")).toObject();
        if (!_listsPilot(userControl)) {
            _abandonResume(tr("Control was not restored: the pilot role is no longer held"), QStringLiteral("pilot_role_cleared"));
        } else if (!_pilotIsMe(userControl)) {
            _abandonResume(tr("Control was not restored: another user is the pilot"), QStringLiteral("pilot_role_foreign"));
        } else {
            // The resume ends here and the normal start takes over, so later events and failures
            // are handled as for a fresh claim.
            _resumePending = false;
            _radioConfig = _radioConfigFromTowers(result);
            logControl(QStringLiteral("controlSession.resumeInitRadio"), true);
            _sendHardwareCommand(InitRadio);
        }
        return;
    }
    _abandonResume(tr("Control could not be restored"), QStringLiteral("tower_not_found"));
}

void SarvoControlSession::_abandonResume(const QString &message, const QString &reason)
{
    _resumePending = false;
    // The role is gone or could not be confirmed, so a later disconnect must not try to release
    // it.
    _roleClaimed = false;
    _setState(Spectator);
    _setErrorMessage(message);
    logControl(QStringLiteral("controlSession.resumeAbandoned"), false, reason);
}

// The pending command is cleared before the role goes back, so the answer to that stop_radio is
// not taken for the session's own. A refused claim never set _roleClaimed and sends no release.
void SarvoControlSession::_failControl(const QString &message)
{
    _stopCrsfTransmission();
    _clearPendingOperations();
    if (_roleClaimed) {
        releaseRoleNow();
    }
    _setErrorMessage(message);
    _setState(Error);
    logControl(QStringLiteral("controlSession.error"), false, QStringLiteral("control_failed"));
}

// Sends the stop and the role change at once, without the waits of releaseControl(). The flag is
// cleared first, so the release is sent once.
void SarvoControlSession::releaseRoleNow()
{
    _roleClaimed = false;
    if (_socketReady()) {
        // Answered or not, nobody waits for it: the session has moved on.
        _socketClient->emitWithAck(QStringLiteral("towers:hw_control"),
                                   QJsonObject{{QStringLiteral("tower_id"), _towerId},
                                               {QStringLiteral("cmd"), wireName(StopRadio)},
                                               {QStringLiteral("config"), _radioConfig}},
                                   kAckTimeoutMs);
    }
    if (_apiClient) {
        // The detached call leaves the session's REST slot alone; no handler here waits for its
        // answer.
        _apiClient->setUserControlDetached(_mongoId, QStringLiteral("spec"), false, _userId);
    }
}

// RequestingControl counts because the server may already have granted a claim whose answer is
// still on its way. StoppingRadio, and Spectator after a lost connection, count through
// _roleClaimed.
bool SarvoControlSession::holdsPilotRole() const
{
    return _roleClaimed || _state == RequestingControl || _state == StartingRadio || _state == Piloting;
}

// The role is checked and released before reset(), because that sets Spectator and a claim still
// under way would no longer be recognised.
void SarvoControlSession::releaseBeforeDisconnect()
{
    if (holdsPilotRole()) {
        _stopCrsfTransmission();
        releaseRoleNow();
    }
    reset();
}

// Forgets REST, hardware and verification waits together, so no late answer can move a session
// that has been reset or has failed.
void SarvoControlSession::_clearPendingOperations()
{
    _dropRestWait();
    _pendingHardwareCommand = NoCommand;
    _pendingAckId = -1;
    _releaseVerificationPending = false;
    _verificationTimer->stop();
}

// Returns to Spectator from any state without telling the server. _roleClaimed and the error
// message are left as they are; callers that must give the role back do so before.
void SarvoControlSession::reset()
{
    _stopCrsfTransmission();
    _clearPendingOperations();
    _overrideRequested = false;
    _resumePending = false;
    _setState(Spectator);
}
