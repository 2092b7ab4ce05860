/*
 * Takes one tower's video from a request to a playable address, driven by API replies, socket
 * events and two timers. A start checks the stream status, loads the configuration if none is
 * held, sends init_vtx, follows the publisher's events, polls until the stream is ready and then
 * fetches a token for the address. A stop sends stop_vtx and waits until the stream or the video
 * module is reported off. _intent holds the flow, _pendingStep what it waits for and
 * _statusPurpose why a status was requested; late answers are recognised by these. Errors end in
 * fail, which resets the flow.
 */
#include "SarvoVideoProvider.h"

#include "SarvoApiClient.h"
#include "SarvoMediaUrl.h"
#include "SarvoOperationLog.h"

#include "Utilities/Time/OBKTimer.h"

namespace {

const QString kStreamMarker = QStringLiteral("_-_-_");

// A missing, null or mistyped member reads as empty text, which the callers treat as absent.
QString videoText(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

QString stepLabel(SarvoVideoProvider::Step step)
{
    using Step = SarvoVideoProvider::Step;
    switch (step) {
    case Step::StreamStatus: return QStringLiteral("stream status");
    case Step::VideoConfiguration: return QStringLiteral("video configuration");
    case Step::PublishStarted: return QStringLiteral("video publish started");
    case Step::TowerVideoState: return QStringLiteral("tower video state");
    case Step::StreamReady: return QStringLiteral("stream ready");
    case Step::StopConfirmation: return QStringLiteral("video stop confirmation");
    case Step::TokenFetch: return QStringLiteral("video token");
    case Step::None: break;
    }
    return {};
}

// Whatever is not StopVtx gives init_vtx, None included, so callers must pass a real command.
QString commandName(SarvoVideoProvider::HardwareCommand command)
{
    return command == SarvoVideoProvider::HardwareCommand::StopVtx ? QStringLiteral("stop_vtx") : QStringLiteral("init_vtx");
}

} // namespace

SarvoVideoProvider::SarvoVideoProvider(SarvoApiClient *apiClient, SarvoSocketClient *socketClient, const QUrl &rtspBaseUrl,
                                       const QUrl &whepBaseUrl, const QString &mongoId, const QString &towerId, QObject *parent)
    : QObject(parent)
    , _apiClient(apiClient)
    , _socketClient(socketClient)
    , _rtspBaseUrl(rtspBaseUrl)
    , _whepBaseUrl(whepBaseUrl)
    , _mongoId(mongoId)
    , _towerId(towerId)
    , _stepTimer(new OBKTimer(this))
    , _pollTimer(new OBKTimer(this))
{
    // Both timers fire once. The next poll is armed by the status reply, so a slow reply delays
    // polling instead of piling up requests.
    _stepTimer->setSingleShot(true);
    _pollTimer->setSingleShot(true);
    connect(_stepTimer, &OBKTimer::timeout, this, &SarvoVideoProvider::_stepTimedOut);
    connect(_pollTimer, &OBKTimer::timeout, this, &SarvoVideoProvider::_poll);
    // Either client may be null: its signals are then left unconnected, and a step that needs it
    // calls fail.
    if (_apiClient) {
        connect(_apiClient, &SarvoApiClient::mediaStreamsFetched, this, &SarvoVideoProvider::_statusFetched);
        connect(_apiClient, &SarvoApiClient::videoTokenFetched, this, &SarvoVideoProvider::_tokenFetched);
    }
    if (_socketClient) {
        // The results are not looked at here; _ackReceived subscribes again after init_vtx and
        // fails the start if that is refused.
        _socketClient->subscribe(QStringLiteral("towers:video_publish_started"));
        _socketClient->subscribe(QStringLiteral("towers:state"));
        connect(_socketClient, &SarvoSocketClient::eventReceived, this, &SarvoVideoProvider::_eventReceived);
        connect(_socketClient, &SarvoSocketClient::acknowledgementReceived, this, &SarvoVideoProvider::_ackReceived);
        connect(_socketClient, &SarvoSocketClient::acknowledgementFailed, this, &SarvoVideoProvider::_ackFailed);
    }
}

void SarvoVideoProvider::_log(const QString &operation, const QString &errorType)
{
    logSarvoOperation({.operation = operation, .towerId = _towerId, .errorType = errorType});
}

// A stall only has meaning while Ready, so leaving that state clears it. _state is assigned before
// either signal, so slots read the new state.
void SarvoVideoProvider::_setState(State state)
{
    if (_state == state) {
        return;
    }
    _state = state;
    if (state != Ready) {
        setStreamStalled(false);
    }
    emit stateChanged();
}

void SarvoVideoProvider::setStreamStalled(bool stalled)
{
    if (_streamStalled != stalled) {
        _streamStalled = stalled;
        emit streamStalledChanged();
    }
}

void SarvoVideoProvider::_setStreamError(const QString &text)
{
    if (_streamError != text) {
        _streamError = text;
        emit streamErrorChanged();
    }
}

void SarvoVideoProvider::_setStreamUrl(const QUrl &url)
{
    if (_streamUrl != url) {
        _streamUrl = url;
        emit streamUrlChanged();
    }
}

// In Ready the kept token is reused, so a change of transport needs no new token request. In other
// states the choice takes effect when _tokenFetched builds the address.
void SarvoVideoProvider::setTransport(Transport transport)
{
    _transport = transport;
    if (_state == Ready && !_videoToken.isEmpty()) {
        _setStreamUrl(_buildUrl(_videoToken));
    }
}

QUrl SarvoVideoProvider::_buildUrl(const QString &token) const
{
    return _transport == Whep ? SarvoMediaUrl::build(_whepBaseUrl, _towerId, token, QStringLiteral("/whep"))
                              : SarvoMediaUrl::build(_rtspBaseUrl, _towerId, token);
}

// One timer serves all steps, so a new step replaces the deadline of the one before. StreamReady
// has its own limit because it spans a whole run of polls.
void SarvoVideoProvider::_startStep(Step step)
{
    const int timeout = step == Step::StreamReady ? kReadyTimeoutMs : kStepTimeoutMs;
    _pendingStep = step;
    _stepLabel = stepLabel(step);
    _stepTimer->start(timeout);
}

// Leaves _intent, _statusPurpose and _tokenRequested as they are, so a flow can go on to its next
// step; callers that end or restart a flow reset those themselves.
void SarvoVideoProvider::_clearSteps()
{
    _stepTimer->stop();
    _pollTimer->stop();
    _pendingStep = Step::None;
    _stepLabel.clear();
}

void SarvoVideoProvider::_stepTimedOut()
{
    const QString label = _stepLabel;
    _pendingStep = Step::None;
    // With the purpose and the token flag reset, a reply that arrives after the timeout is dropped
    // unless a new request has been made.
    _statusPurpose = StatusPurpose::None;
    _tokenRequested = false;
    // The label serves twice: "stream ready" gives the message "stream ready timed out" and the
    // logged type "timeout_stream_ready".
    fail(QStringLiteral("%1 timed out").arg(label), QStringLiteral("timeout_%1").arg(QString(label).replace(QLatin1Char(' '), QLatin1Char('_'))));
}

// Resets what identifies the running flow, so late replies and acknowledgements find nothing to
// match. _videoConfig is kept, so a later stop can still be sent without loading it again. The
// address is cleared only when viewing is not permitted.
void SarvoVideoProvider::fail(const QString &message, const QString &errorType)
{
    _clearSteps();
    disconnect(_towersWait);
    _intent = Intent::None;
    _statusPurpose = StatusPurpose::None;
    _tokenRequested = false;
    _pendingCommand = HardwareCommand::None;
    _pendingAckId = -1;
    _videoToken.clear();
    // Set before the state changes, so that a slot on the change to Error already reads the
    // message.
    _setStreamError(message);
    if (!_viewPermitted) {
        _setStreamUrl(QUrl());
    }
    _setState(Error);
    _log(QStringLiteral("video_flow"), errorType.isEmpty() ? QStringLiteral("flow_error") : errorType);
}

// The two waits start their step only if it is not yet pending. Later polls therefore leave the
// deadline running, and it limits the wait as a whole, not each request. Refresh and StartCheck
// are single requests with a fresh deadline each.
void SarvoVideoProvider::_requestStatus(StatusPurpose purpose)
{
    if (purpose == StatusPurpose::Refresh || purpose == StatusPurpose::StartCheck) {
        _startStep(Step::StreamStatus);
    } else if (purpose == StatusPurpose::ReadyWait && _pendingStep != Step::StreamReady) {
        _startStep(Step::StreamReady);
    } else if (purpose == StatusPurpose::StopWait && _pendingStep != Step::StopConfirmation) {
        _startStep(Step::StopConfirmation);
    }
    if (!_apiClient) {
        fail(QStringLiteral("Sarvo API client is unavailable"), QString());
        return;
    }
    // Set before the request, so that even a reply delivered from within the call is recognised.
    _statusPurpose = purpose;
    _apiClient->fetchMediaStreams(_towerId);
}

// The step is compared as well as the intent, because _startStep does not stop this timer when a
// flow moves on.
void SarvoVideoProvider::_poll()
{
    if (_intent == Intent::Stop && _pendingStep == Step::StopConfirmation) {
        _requestStatus(StatusPurpose::StopWait);
    } else if (_intent == Intent::Start && _pendingStep == Step::StreamReady) {
        _requestStatus(StatusPurpose::ReadyWait);
    }
}

// The tower_id member wins and stream_id stands in for it. The result is empty if neither is text,
// which _scanErrors takes as an error without an owner.
QString SarvoVideoProvider::_objectTowerId(const QJsonObject &object) const
{
    const QString tower = videoText(object.value(QStringLiteral("tower_id")));
    return tower.isEmpty() ? videoText(object.value(QStringLiteral("stream_id"))) : tower;
}

bool SarvoVideoProvider::_isMainStream(const QJsonObject &object) const
{
    const QString streamId = videoText(object.value(QStringLiteral("stream_id")));
    const qsizetype marker = streamId.lastIndexOf(kStreamMarker);
    // The id may lack the marker or end with it. "T1_-_-_" has the marker at 2, and 2 + 5 is its
    // size 7, so it is a main stream; "T1_-_-_cam" has size 10 and is an additional one. An object
    // without a stream_id passes here and is judged by its tower alone.
    const bool main = marker < 0 || marker + kStreamMarker.size() == streamId.size();
    return main && _objectTowerId(object) == _towerId;
}

void SarvoVideoProvider::_statusFetched(const SarvoApiResult &result)
{
    if (_statusPurpose == StatusPurpose::None) {
        return;
    }
    // Taking the purpose out makes a reply count once and leaves the field free for a request made
    // further down.
    const StatusPurpose purpose = std::exchange(_statusPurpose, StatusPurpose::None);
    // Failed replies are scanned too, but there fail then replaces the text with the request's own
    // message.
    _scanErrors(result.data);
    if (!result.succeeded()) {
        QString message = result.message.isEmpty() ? result.errorType : result.message;
        fail(message.isEmpty() ? tr("Failed to fetch video stream status") : message, QString());
        return;
    }
    QJsonObject stream;
    if (result.data.isObject()) {
        stream = result.data.toObject();
    } else if (result.data.isArray()) {
        // In a list, the main stream whose id equals the tower id wins; otherwise the first main
        // stream stands in. A reply that is a single object is taken as it is, without comparing
        // ids.
        QJsonObject first;
        const QJsonArray streams = result.data.toArray();
        for (const QJsonValue &element : streams) {
            const QJsonObject object = element.toObject();
            const QString streamId = videoText(object.value(QStringLiteral("stream_id")));
            const qsizetype marker = streamId.lastIndexOf(kStreamMarker);
            if (!element.isObject() || !(marker < 0 || marker + kStreamMarker.size() == streamId.size())) {
                continue;
            }
            if (first.isEmpty()) {
                first = object;
            }
            if (streamId == _towerId) {
                stream = object;
                break;
            }
        }
        if (stream.isEmpty()) {
            stream = first;
        }
    }
    // An empty list or a missing member gives empty text, neither ready nor stopped: a start check
    // then goes on to init_vtx, and a wait polls again.
    const QString status = videoText(stream.value(QStringLiteral("stream_status")));
    // Comes before the test for ready, so that a stream still up during a stop cannot lead to a
    // token request.
    if (_intent == Intent::Stop || purpose == StatusPurpose::StopWait) {
        if (status == QLatin1String("stopped")) {
            _finishStop();
        } else if (_pendingStep == Step::StopConfirmation) {
            _pollTimer->start(kPollIntervalMs);
        }
        return;
    }
    // Holds for each remaining purpose: a start on a running stream skips init_vtx, and a plain
    // refresh makes a stream that is already up playable.
    if (status == QLatin1String("ready")) {
        _clearSteps();
        _requestToken();
        return;
    }
    switch (purpose) {
    case StatusPurpose::Refresh:
        _clearSteps();
        if (status == QLatin1String("stopped")) {
            _setStreamUrl(QUrl());
        }
        // Without a flow, Ready and Error fall back to Idle when the stream is not ready. The
        // address is cleared above for stopped alone, so another status keeps it.
        if (_intent == Intent::None && _state != Idle) {
            _setState(Idle);
        }
        break;
    case StatusPurpose::StartCheck:
        _clearSteps();
        _ensureConfigThenSend(HardwareCommand::InitVtx);
        break;
    case StatusPurpose::ReadyWait:
        if (_pendingStep == Step::StreamReady) {
            _pollTimer->start(kPollIntervalMs);
        }
        break;
    default:
        break;
    }
}

// Does nothing while a status, token or configuration request is pending, since one field each
// tracks them. During a wait it sends that wait's request ahead of the poll timer without renewing
// the deadline.
void SarvoVideoProvider::refreshStatus()
{
    if (!_viewPermitted || _statusPurpose != StatusPurpose::None || _tokenRequested || _pendingStep == Step::VideoConfiguration) {
        return;
    }
    if (_intent == Intent::Start && _pendingStep == Step::StreamReady) {
        _requestStatus(StatusPurpose::ReadyWait);
    } else if (_intent == Intent::Stop && _pendingStep == Step::StopConfirmation) {
        _requestStatus(StatusPurpose::StopWait);
    } else {
        _requestStatus(StatusPurpose::Refresh);
    }
}

// Works from every state but Starting, so it also restarts after an error or overrides a stop;
// what the earlier flow waited for is dropped first. A configuration that is not an object becomes
// empty and is loaded from the tower list later.
void SarvoVideoProvider::enableVideo(const QJsonValue &videoConfig)
{
    if (!_operatePermitted || _state == Starting) {
        return;
    }
    _clearSteps();
    _statusPurpose = StatusPurpose::None;
    _tokenRequested = false;
    _pendingCommand = HardwareCommand::None;
    _pendingAckId = -1;
    _videoConfig = videoConfig.toObject();
    _intent = Intent::Start;
    _seenStarting = false;
    _seenReceiving = false;
    _videoToken.clear();
    _setStreamError(QString());
    _setStreamUrl(QUrl());
    // Must precede the request, which can fail at once and then has to leave Error as the last
    // state.
    _setState(Starting);
    _requestStatus(StatusPurpose::StartCheck);
}

// May interrupt a start. Unlike enableVideo it keeps _videoConfig, which stop_vtx carries as well,
// and it keeps the address until the command is acknowledged.
void SarvoVideoProvider::disableVideo()
{
    if (!_operatePermitted || _state == Stopping) {
        return;
    }
    _clearSteps();
    _intent = Intent::Stop;
    _statusPurpose = StatusPurpose::None;
    _tokenRequested = false;
    _pendingCommand = HardwareCommand::None;
    _pendingAckId = -1;
    _setStreamError(QString());
    _setState(Stopping);
    _ensureConfigThenSend(HardwareCommand::StopVtx);
}

// Both commands carry the configuration. If none is held, the command waits in _commandAfterConfig
// until _towersFetched has found one.
void SarvoVideoProvider::_ensureConfigThenSend(HardwareCommand command)
{
    if (!_videoConfig.isEmpty()) {
        _sendCommand(command);
        return;
    }
    if (!_apiClient) {
        fail(QStringLiteral("Sarvo API client is unavailable"), QString());
        return;
    }
    _commandAfterConfig = command;
    _startStep(Step::VideoConfiguration);
    // Dropping an earlier connection first keeps _towersFetched from running twice for one reply.
    disconnect(_towersWait);
    _towersWait = connect(_apiClient, &SarvoApiClient::towersFetched, this, &SarvoVideoProvider::_towersFetched);
    _apiClient->fetchTowers();
}

// The first record matching either id ends the search, even if its video settings are incomplete.
// A failed request, no match and incomplete settings all end in the same error.
void SarvoVideoProvider::_towersFetched(const SarvoApiResult &result)
{
    disconnect(_towersWait);
    if (_pendingStep != Step::VideoConfiguration) {
        return;
    }
    const HardwareCommand command = std::exchange(_commandAfterConfig, HardwareCommand::None);
    if (result.succeeded() && result.data.isArray()) {
        const QJsonArray towers = result.data.toArray();
        for (const QJsonValue &element : towers) {
            const QJsonObject record = element.toObject();
            if (videoText(record.value(QStringLiteral("_id"))) != _mongoId
                && videoText(record.value(QStringLiteral("id"))) != _towerId) {
                continue;
            }
            const QJsonObject video = record.value(QStringLiteral("settings")).toObject().value(QStringLiteral("video")).toObject();
            const QJsonValue sources = video.value(QStringLiteral("video_sources"));
            // Each member needs the expected type and the source list an entry, so a partial
            // configuration is never sent from here; a port_num given as a number is refused too.
            if (sources.isArray() && !sources.toArray().isEmpty() && video.value(QStringLiteral("bitrate")).isDouble()
                && video.value(QStringLiteral("mode")).isString() && video.value(QStringLiteral("port_num")).isString()) {
                // The two p2p members are false whatever the tower's settings hold, and a missing
                // smart_compression becomes an explicit null, so the object has the same keys each
                // time.
                _videoConfig = QJsonObject{
                    {QStringLiteral("video_sources"), sources},
                    {QStringLiteral("bitrate"), video.value(QStringLiteral("bitrate"))},
                    {QStringLiteral("mode"), video.value(QStringLiteral("mode"))},
                    {QStringLiteral("port_num"), video.value(QStringLiteral("port_num"))},
                    {QStringLiteral("p2p_enabled"), false},
                    {QStringLiteral("p2p_only"), false},
                    {QStringLiteral("smart_compression"), video.contains(QStringLiteral("smart_compression"))
                                                              ? video.value(QStringLiteral("smart_compression"))
                                                              : QJsonValue(QJsonValue::Null)}};
            }
            break;
        }
    }
    if (_videoConfig.isEmpty()) {
        fail(tr("Video configuration is unavailable for this terminal"), QStringLiteral("video_config_unavailable"));
        return;
    }
    _clearSteps();
    _sendCommand(command);
}

void SarvoVideoProvider::_sendCommand(HardwareCommand command)
{
    if (!_operatePermitted) {
        return;
    }
    if (!_socketClient) {
        fail(tr("Sarvo socket client is unavailable"), QString());
        return;
    }
    // The acknowledgement can arrive inside emitWithAck, before its id is known here.
    // _sendingCommand lets _ackMatches accept it without an id, so both fields must be set before
    // the call.
    _pendingCommand = command;
    _pendingAckId = -1;
    _sendingCommand = true;
    // No step timer runs during this wait; the limit passed along bounds it, and _ackFailed
    // handles the timeout.
    const qint64 id = _socketClient->emitWithAck(
        QStringLiteral("towers:hw_control"),
        QJsonObject{{QStringLiteral("tower_id"), _towerId}, {QStringLiteral("cmd"), commandName(command)},
                    {QStringLiteral("config"), _videoConfig}},
        kStepTimeoutMs);
    _sendingCommand = false;
    // If id 7 was answered during the call, the handler has already set the command to None and
    // _pendingAckId stays -1. Otherwise 7 is stored for the later answer.
    if (_pendingCommand != HardwareCommand::None) {
        _pendingAckId = id;
    }
}

// Only the latest command counts. When a stop has replaced a start, the answer to the earlier
// init_vtx has an old id and cannot fail the stop.
bool SarvoVideoProvider::_ackMatches(qlonglong id, const QString &eventName) const
{
    return eventName == QLatin1String("towers:hw_control") && _pendingCommand != HardwareCommand::None
           && (_sendingCommand || id == _pendingAckId);
}

void SarvoVideoProvider::_ackFailed(qlonglong id, const QString &eventName, SarvoSocketClient::AckError error,
                                    const QString &message)
{
    if (!_ackMatches(id, eventName)) {
        return;
    }
    const HardwareCommand command = std::exchange(_pendingCommand, HardwareCommand::None);
    _pendingAckId = -1;
    if (error == SarvoSocketClient::Timeout) {
        fail(QStringLiteral("%1 acknowledgement timed out").arg(commandName(command)), QString());
    } else {
        fail(message.isEmpty() ? QStringLiteral("%1 acknowledgement failed").arg(commandName(command)) : message, QString());
    }
}

void SarvoVideoProvider::_ackReceived(qlonglong id, const QString &eventName, const QJsonValue &payload)
{
    if (!_ackMatches(id, eventName)) {
        return;
    }
    const HardwareCommand command = std::exchange(_pendingCommand, HardwareCommand::None);
    _pendingAckId = -1;
    // The answer may be an object or the first element of an array. Anything else, an empty array
    // included, gives an empty object and counts as a rejection.
    const QJsonObject answer = payload.isArray() ? payload.toArray().first().toObject() : payload.toObject();
    const bool ok = videoText(answer.value(QStringLiteral("status"))) == QLatin1String("ok");
    if (!ok) {
        const QString message = videoText(answer.value(QStringLiteral("message")));
        fail(message.isEmpty() ? tr("Video publisher command was rejected") : message, QString());
        return;
    }
    if (command == HardwareCommand::StopVtx) {
        // The acknowledgement shows only that the command was accepted: the address goes now, but
        // the state stays Stopping until the stop is confirmed.
        _setStreamUrl(QUrl());
        _requestStatus(StatusPurpose::StopWait);
        return;
    }
    if (!_socketClient || !_socketClient->subscribe(QStringLiteral("towers:video_publish_started"))
        || !_socketClient->subscribe(QStringLiteral("towers:state"))) {
        fail(tr("Failed to subscribe to video publisher events"), QString());
        return;
    }
    _startStep(Step::PublishStarted);
}

void SarvoVideoProvider::_eventReceived(const QString &eventName, const QJsonArray &arguments)
{
    // Errors are collected from every event, whatever its name or the current step.
    for (const QJsonValue &argument : arguments) {
        _scanErrors(argument);
    }
    if (eventName == QLatin1String("towers:video_publish_started")) {
        if (_intent == Intent::Start && _pendingStep == Step::PublishStarted) {
            _startStep(Step::TowerVideoState);
        } else {
            _log(QStringLiteral("video.publishStarted.ignored"), QStringLiteral("unexpected_step"));
        }
        return;
    }
    if (eventName != QLatin1String("towers:state")) {
        return;
    }
    for (const QJsonValue &argument : arguments) {
        if (!argument.isObject()) {
            continue;
        }
        const QJsonObject object = argument.toObject();
        // Drops objects of other towers and of this tower's additional streams, which must not
        // move the main stream's flow.
        if (!_isMainStream(object)) {
            _log(QStringLiteral("video.state.ignored"), QStringLiteral("tower_mismatch_%1").arg(_objectTowerId(object)));
            continue;
        }
        const QString status = videoText(object.value(QStringLiteral("stream_status")));
        // A ready status ends the start from whichever step is pending, without waiting for a
        // poll.
        if (_intent == Intent::Start && status == QLatin1String("ready")) {
            _clearSteps();
            _requestToken();
        } else if (_intent == Intent::Stop && status == QLatin1String("stopped")) {
            _finishStop();
        }
        const QJsonObject module = object.value(QStringLiteral("state")).toObject().value(QStringLiteral("videoModule")).toObject();
        if (module.isEmpty()) {
            continue;
        }
        // The member must be present: a report without isOn says nothing about the module and must
        // not end the stop. If the status above has already finished it, _intent is None and this
        // is skipped.
        if (_intent == Intent::Stop && module.contains(QStringLiteral("isOn")) && !module.value(QStringLiteral("isOn")).toBool()) {
            _finishStop();
        } else if (_intent == Intent::Start && _pendingStep == Step::TowerVideoState) {
            if (module.value(QStringLiteral("isOn")).toBool()) {
                // A module that is on does not yet mean a playable stream, so polling for the
                // ready status begins here.
                _requestStatus(StatusPurpose::ReadyWait);
            } else {
                // Each sign of progress renews the deadline once per start. The step thus lasts
                // three deadlines at most: the first, one after isStarting and one after
                // isReceiving; repeated reports extend nothing.
                bool progressed = false;
                if (module.value(QStringLiteral("isStarting")).toBool() && !_seenStarting) {
                    _seenStarting = progressed = true;
                }
                if (module.value(QStringLiteral("isReceiving")).toBool() && !_seenReceiving) {
                    _seenReceiving = progressed = true;
                }
                if (progressed) {
                    _startStep(Step::TowerVideoState);
                }
            }
        }
    }
}

// Reached through a status reply, a status event or a module report. Dropping the status purpose
// also discards the reply to a poll still under way.
void SarvoVideoProvider::_finishStop()
{
    _clearSteps();
    _intent = Intent::None;
    _statusPurpose = StatusPurpose::None;
    _videoToken.clear();
    _setStreamUrl(QUrl());
    _setState(Idle);
}

void SarvoVideoProvider::_requestToken()
{
    if (!_viewPermitted) {
        return;
    }
    if (!_apiClient) {
        fail(QStringLiteral("Sarvo API client is unavailable"), QString());
        return;
    }
    // A status reply still under way must not be handled during the token step.
    _statusPurpose = StatusPurpose::None;
    _tokenRequested = true;
    _startStep(Step::TokenFetch);
    // The token is requested by _mongoId, while the stream status and the address use _towerId.
    _apiClient->fetchVideoToken(_mongoId);
}

void SarvoVideoProvider::_tokenFetched(const SarvoApiResult &result, const QString &token)
{
    // A stop, a failure or a timeout resets the flag, so a token that arrives afterwards does not
    // bring the stream back.
    if (!_tokenRequested) {
        return;
    }
    _tokenRequested = false;
    if (!result.succeeded()) {
        QString message = result.message.isEmpty() ? result.errorType : result.message;
        fail(message.isEmpty() ? tr("Failed to fetch video token") : message, QString());
        return;
    }
    if (token.isEmpty()) {
        fail(tr("Video token response was empty"), QString());
        return;
    }
    _clearSteps();
    // The start is complete; with no intent left, a later refresh may take the state back to Idle.
    _intent = Intent::None;
    _videoToken = token;
    // The address comes before the state, so a slot on the change to Ready finds it in place.
    _setStreamUrl(_buildUrl(token));
    _setState(Ready);
}

// Searches arrays and objects to any depth. An error counts if its object names no tower or is
// this tower's main stream: for tower "T1", one with tower_id "T2" is passed over. If several
// count, the last one visited stays.
void SarvoVideoProvider::_scanErrors(const QJsonValue &value)
{
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array) {
            _scanErrors(element);
        }
        return;
    }
    if (!value.isObject()) {
        return;
    }
    const QJsonObject object = value.toObject();
    const QString error = videoText(object.value(QStringLiteral("stream_error")));
    if (!error.isEmpty() && (_objectTowerId(object).isEmpty() || _isMainStream(object))) {
        _setStreamError(error);
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() != QLatin1String("stream_error")) {
            _scanErrors(it.value());
        }
    }
}
