/*
 * Runs one tower connection from the first check to the last cleanup. connectToTerminal() takes
 * the service through AcquiringControl and Provisioning to Connected and creates the four
 * per-tower objects on the way; disconnectTerminal() and _teardownTerminal() undo this. A
 * spectator claim holds video back until it is answered or times out, and an automatic tunnel
 * waits until video has an address, fails or is found not ready. Model, permission and streaming
 * signals then keep those objects, the warning text and the shown video in step. A non-empty
 * _activeTowerId marks the connection as active.
 */
#include "SarvoConnectionController.h"

#include "SarvoAdditionalVideoStreams.h"
#include "SarvoApiClient.h"
#include "SarvoApiResult.h"
#include "SarvoControlSession.h"
#include "SarvoLog.h"
#include "SarvoMavlinkLink.h"
#include "SarvoOperationLog.h"
#include "SarvoService.h"
#include "SarvoTerminalModel.h"
#include "SarvoVideoHooks.h"
#include "SarvoVideoProvider.h"

#include "FactSystem/Fact.h"
#include "Settings/SarvoSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/VideoSettings.h"
#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace {

// Null while there is no settings manager, so callers must test the result.
SarvoSettings *sarvoSettings()
{
    SettingsManager *settings = SettingsManager::instance();
    return settings ? settings->sarvoSettings() : nullptr;
}

// Takes a pointer to the SarvoSettings member function that returns the Fact, so one helper serves
// several switches. Missing settings count as off.
bool settingOn(Fact *(SarvoSettings::*fact)())
{
    SarvoSettings *settings = sarvoSettings();
    return settings && (settings->*fact)()->rawValue().toBool();
}

} // namespace

// These connections last as long as the controller, not as long as one tower connection, so the
// slots also run with no tower and have to cope with null per-tower objects.
SarvoConnectionController::SarvoConnectionController(SarvoService *service)
    : QObject(service)
    , _service(service)
    , _spectatorClaimTimer(new OBKTimer(this))
{
    _spectatorClaimTimer->setSingleShot(true);
    _spectatorClaimTimer->setInterval(kSpectatorClaimTimeoutMs);
    (void)connect(_spectatorClaimTimer, &OBKTimer::timeout, this, &SarvoConnectionController::_onSpectatorClaimTimeout);
    (void)connect(_service, &SarvoService::permissionsChanged, this, &SarvoConnectionController::_onPermissionsChanged);

    SarvoTerminalModel *towers = _service->terminalModel();
    (void)connect(towers, &QAbstractItemModel::dataChanged, this,
                  [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                      _updateTerminalOnline();
                      _onTerminalDataChanged(topLeft.row(), bottomRight.row());
                  });
    (void)connect(towers, &QAbstractItemModel::modelReset, this, &SarvoConnectionController::_updateTerminalOnline);
    (void)connect(towers, &QAbstractItemModel::rowsRemoved, this, &SarvoConnectionController::_updateTerminalOnline);
    (void)connect(towers, &QAbstractItemModel::rowsInserted, this, &SarvoConnectionController::_updateTerminalOnline);
}

SarvoConnectionController::~SarvoConnectionController()
{
    _dropSpectatorClaim();
    _teardownTerminal();
}

// Asking for the connected tower again does nothing. Another tower is disconnected first, because
// the check for Ready below would otherwise refuse the new one. An offline tower leaves only a
// warning: the service state has not been touched at that point.
void SarvoConnectionController::connectToTerminal(const QString &towerId)
{
    if (!_activeTowerId.isEmpty()) {
        if (_activeTowerId == towerId) {
            return;
        }
        disconnectTerminal(false);
    }
    if (_service->state() != SarvoService::Ready || !_service->canView()) {
        return;
    }
    _setWarningMessage(QString());
    _setActionsBlocked(false);

    SarvoTerminalModel *towers = _service->terminalModel();
    const SarvoTerminalModel::Summary summary = towers->towerSummary(towerId);
    const SarvoTower *record = towers->tower(towers->rowOfTower(towerId));
    // A tower without a record starts with an empty list of extra streams.
    const QJsonArray extraStreams = record ? record->additionalVideoStreams : QJsonArray();
    if (!summary.online) {
        _setWarningMessage(tr("Terminal is offline"));
        return;
    }
    if (!_service->transitionTo(SarvoService::AcquiringControl)) {
        return;
    }

    // Permission and settings are read once here. claim and autostart are used again at the end,
    // after calls that may run other slots, and must still give the same decision there.
    const bool canOperate = _service->canOperate();
    const bool claim = canOperate && settingOn(&SarvoSettings::spectatorClaimOnConnect);
    const bool autostart = settingOn(&SarvoSettings::autostartVideo);
    _autoConnectMavlink = canOperate && settingOn(&SarvoSettings::autoConnectMavlink);
    SarvoApiClient *api = _service->apiClient();
    SarvoSocketClient *socket = _service->socketClient();

    if (claim) {
        // The flag and the connection are in place before the request goes out, so its answer
        // cannot arrive unheard.
        _spectatorClaimPending = true;
        _spectatorClaimConnection = connect(api, &SarvoApiClient::userControlSet, this,
                                            &SarvoConnectionController::_onSpectatorClaimAnswer);
        _spectatorClaimTimer->start();
        api->setUserControl(summary.mongoId, QStringLiteral("spec"), false, _service->userId());
    }
    if (!_service->transitionTo(SarvoService::Provisioning)) {
        // The claim must not outlive the attempt, or its answer would come in for a tower that was
        // never connected.
        _dropSpectatorClaim();
        return;
    }

    _videoProvider = new SarvoVideoProvider(api, socket, _service->rtspBaseUrl(), _service->whepBaseUrl(), summary.mongoId,
                                            towerId, this);
    _additionalVideoStreams = new SarvoAdditionalVideoStreams(socket, _service->rtspBaseUrl(), towerId, this);
    _additionalVideoStreams->seed(extraStreams);
    (void)connect(_additionalVideoStreams, &QAbstractItemModel::dataChanged, this,
                  [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                      // In Qt an empty role list means that all roles may have changed, so it
                      // counts as a possible new address.
                      if (_selectedStreamId.isEmpty()
                          || !(roles.isEmpty() || roles.contains(SarvoAdditionalVideoStreams::MediaUrlRole))) {
                          return;
                      }
                      const int row = _additionalVideoStreams->indexOf(_selectedStreamId);
                      // For example, with rows 1 to 3 changed, a selected stream in row 2 is
                      // applied again and one in row 4 is left alone. A negative row, for a stream
                      // not found, fails the test too.
                      if (row >= topLeft.row() && row <= bottomRight.row()) {
                          _applyVideoOverride();
                      }
                  });
    _applyVideoTransport();
    // The provider is the context object, so deleting it in _teardownTerminal() also ends this
    // connection and reconnecting does not pile up listeners.
    if (SarvoSettings *settings = sarvoSettings()) {
        (void)connect(settings->videoTransport(), &Fact::rawValueChanged, _videoProvider,
                      [this] { _applyVideoTransport(); });
    }
    (void)connect(_videoProvider, &SarvoVideoProvider::streamUrlChanged, this, &SarvoConnectionController::_onStreamUrlChanged);
    (void)connect(_videoProvider, &SarvoVideoProvider::stateChanged, this, &SarvoConnectionController::_onVideoStateChanged);
    (void)disconnect(_streamingConnection);
    // The earlier connection is dropped just before, so at most one watcher calls
    // _onStreamingChanged().
    _streamingConnection = SarvoVideoHooks::watchStreaming(this, [this] { _onStreamingChanged(); });

    _mavlinkLink = new SarvoMavlinkLink(api, socket, summary.mongoId, towerId, this);
    double rateHz = 0;
    if (SarvoSettings *settings = sarvoSettings()) {
        rateHz = settings->crsfTxRateHz()->rawValue().toDouble();
    }
    _controlSession = new SarvoControlSession(api, socket, _service->channelMap(), summary.mongoId, towerId,
                                              _service->userId(), summary.online, rateHz, this);
    // Hands the current permissions to the new objects; permissionsChanged would reach them only
    // at the next change.
    _updatePermissions();
    // Set before the last transition, so a slot that runs during it already finds the tower. The
    // signal waits until the transition has succeeded.
    _activeTowerId = towerId;

    if (!_service->transitionTo(SarvoService::Connected)) {
        _teardownTerminal();
        // activeTowerIdChanged has not been emitted for this tower yet, so the id goes without a
        // signal.
        _activeTowerId.clear();
        return;
    }
    logSarvoOperation({.operation = QStringLiteral("connection.connected"), .towerId = towerId, .success = true});
    emit activeTowerIdChanged();
    // With a claim, its answer or its timeout starts video instead. If neither video nor tunnel is
    // wanted, the start is marked done now, and the end of the claim then starts nothing.
    if (!claim) {
        _startVideoIfConfigured();
    } else if (_spectatorClaimPending && !autostart && !_autoConnectMavlink) {
        _videoStartDone = true;
    }
}

// Also works with no tower: null objects are skipped, and activeTowerIdChanged is emitted only if
// an id was set.
void SarvoConnectionController::disconnectTerminal(bool onSignOut)
{
    _dropSpectatorClaim();
    // A pilot role being taken or held goes back before anything else: the tower's radio
    // must not stay on for a pilot who has left.
    if (_controlSession) {
        _controlSession->releaseBeforeDisconnect();
    }
    SarvoVideoHooks::clear();
    // Forgotten together with the cleared hook; otherwise _applyVideoOverride() would take the
    // same address on the next connection for one already shown.
    _overrideUrl.clear();
    _overrideLabel.clear();
    if (_mavlinkLink) {
        if (onSignOut && _mavlinkLink->state() != SarvoMavlinkLink::Idle) {
            _mavlinkLink->disconnectExplicit();
        } else {
            _mavlinkLink->reset();
        }
    }
    (void)_service->transitionTo(SarvoService::Releasing);
    (void)_service->transitionTo(SarvoService::Ready);
    // The teardown goes on whatever the service answered to the two transitions.
    _teardownTerminal();
    if (!_activeTowerId.isEmpty()) {
        logSarvoOperation({.operation = QStringLiteral("connection.disconnected"), .towerId = _activeTowerId, .success = true});
        // The id goes after the objects because activeTowerIdChanged is also the notify signal of
        // their properties: whoever reads them on that signal gets null, not a deleted object.
        _activeTowerId.clear();
        emit activeTowerIdChanged();
    }
    _setActionsBlocked(false);
    _setWarningMessage(QString());
}

// An empty id selects the tower's main stream and is accepted at any time. Another id must be
// among the current extra streams; if it is not, or there is no connection, the old choice stays.
void SarvoConnectionController::setSelectedStreamId(const QString &streamId)
{
    if (streamId == _selectedStreamId) {
        return;
    }
    if (!streamId.isEmpty() && (!_additionalVideoStreams || _additionalVideoStreams->indexOf(streamId) < 0)) {
        return;
    }
    _selectedStreamId = streamId;
    emit selectedStreamIdChanged();
    _applyVideoOverride();
}

// Clears the per-connection flags and leaves the object pointers null, so it can run twice or
// after a failed connect. It neither gives back a pilot role nor clears _activeTowerId;
// disconnectTerminal() does these before and after it.
void SarvoConnectionController::_teardownTerminal()
{
    _videoStartDone = false;
    _waitingForVideo = false;
    _autoConnectMavlink = false;
    _videoHasStreamed = false;
    _overrideUrl.clear();
    _overrideLabel.clear();
    if (!_selectedStreamId.isEmpty()) {
        _selectedStreamId.clear();
        emit selectedStreamIdChanged();
    }
    (void)disconnect(_mediaStreamsConnection);
    (void)disconnect(_streamingConnection);
    if (_controlSession) {
        // Stops the channel stream and ends the session's waits while its listeners can still hear
        // the state change.
        _controlSession->reset();
        delete _controlSession;
        _controlSession = nullptr;
    }
    delete _videoProvider;
    _videoProvider = nullptr;
    delete _additionalVideoStreams;
    _additionalVideoStreams = nullptr;
    delete _mavlinkLink;
    _mavlinkLink = nullptr;
}

// Ends the wait in its three parts: flag, timer and signal connection. Calling it with nothing
// pending does no harm.
void SarvoConnectionController::_dropSpectatorClaim()
{
    _spectatorClaimPending = false;
    _spectatorClaimTimer->stop();
    (void)disconnect(_spectatorClaimConnection);
}

// A failed claim only leaves a warning; video starts either way. The wait is dropped first, so the
// timeout cannot follow the answer.
void SarvoConnectionController::_onSpectatorClaimAnswer(const SarvoApiResult &result)
{
    if (!_spectatorClaimPending) {
        return;
    }
    _dropSpectatorClaim();
    if (!result.succeeded()) {
        _setWarningMessage(tr("Spectator claim failed"));
    }
    _startVideoIfConfigured();
}

// Limits how long a silent server can hold video back, then goes on as after a failed claim.
void SarvoConnectionController::_onSpectatorClaimTimeout()
{
    if (!_spectatorClaimPending) {
        return;
    }
    _dropSpectatorClaim();
    _setWarningMessage(tr("Spectator claim timed out"));
    _startVideoIfConfigured();
}

// Does its work once per connection, guarded by _videoStartDone. With autostart off, the tunnel is
// tried at once. With autostart and auto connect on, video is refreshed and the tunnel waits for
// it. With autostart alone, nothing waits.
void SarvoConnectionController::_startVideoIfConfigured()
{
    if (_videoStartDone || _activeTowerId.isEmpty()) {
        return;
    }
    _videoStartDone = true;
    if (!settingOn(&SarvoSettings::autostartVideo)) {
        _startMavlinkIfAllowed();
        return;
    }
    (void)disconnect(_mediaStreamsConnection);
    _waitingForVideo = _autoConnectMavlink;
    if (_waitingForVideo) {
        // Connected before refreshStatus() runs, so that an answer to it is not missed.
        _mediaStreamsConnection = connect(_service->apiClient(), &SarvoApiClient::mediaStreamsFetched, this,
                                          &SarvoConnectionController::_onMediaStreamsFetched);
    }
    _videoProvider->refreshStatus();
}

void SarvoConnectionController::_onMediaStreamsFetched(const SarvoApiResult &result)
{
    if (!_waitingForVideo) {
        return;
    }
    bool ready = false;
    if (result.succeeded() && result.data.isArray()) {
        const QJsonArray streams = result.data.toArray();
        bool matched = false;
        for (const QJsonValue &value : streams) {
            const QJsonObject stream = value.toObject();
            if (stream.value(QStringLiteral("stream_id")).toString() == _activeTowerId) {
                matched = true;
                ready = stream.value(QStringLiteral("stream_status")).toString() == QLatin1String("ready");
                break;
            }
        }
        // A single stream counts even if its id differs from the tower's. With two streams and no
        // match, none is chosen and ready stays false.
        if (!matched && streams.size() == 1) {
            ready = streams.first().toObject().value(QStringLiteral("stream_status")).toString() == QLatin1String("ready");
        }
    }
    // A ready stream does not end the wait: the provider still has to report an address or an
    // error. Anything else, a failed request included, lets the tunnel start without video.
    if (!ready) {
        _stopWaitingForVideo();
    }
}

// An empty address is skipped here; taking the old video away is left to the Idle case in
// _onVideoStateChanged().
void SarvoConnectionController::_onStreamUrlChanged()
{
    if (!_videoProvider || _videoProvider->streamUrl().isEmpty()) {
        return;
    }
    _applyVideoOverride();
    _stopWaitingForVideo();
}

void SarvoConnectionController::_onVideoStateChanged()
{
    const SarvoVideoProvider::State state = _videoProvider->state();
    if (state != SarvoVideoProvider::Ready) {
        // Leaving Ready forgets that video has run, so the next stream must play once before it
        // can count as stalled.
        _videoHasStreamed = false;
        if (state == SarvoVideoProvider::Idle) {
            _applyVideoOverride();
        }
    }
    // A failed provider brings no address, so without this the tunnel would go on waiting for one.
    if (_waitingForVideo && state == SarvoVideoProvider::Error) {
        _stopWaitingForVideo();
    }
}

void SarvoConnectionController::_stopWaitingForVideo()
{
    _waitingForVideo = false;
    (void)disconnect(_mediaStreamsConnection);
    _startMavlinkIfAllowed();
}

// WHEP needs the setting at 1 and video settings that report WebRTC as available. In all other
// cases RTSP is used, also for a setting of 1 without WebRTC.
void SarvoConnectionController::_applyVideoTransport()
{
    if (!_videoProvider) {
        return;
    }
    SarvoSettings *settings = sarvoSettings();
    SettingsManager *manager = SettingsManager::instance();
    const bool whep = settings && settings->videoTransport()->rawValue().toInt() == 1 && manager
                      && manager->videoSettings() && manager->videoSettings()->webrtcAvailable();
    _videoProvider->setTransport(whep ? SarvoVideoProvider::Whep : SarvoVideoProvider::Rtsp);
}

// A stall is video that ran and then stopped while the provider is still Ready. Streaming going
// true, false, true gives not stalled, stalled, not stalled; a false before the first true is
// ignored, since the stream is still starting.
void SarvoConnectionController::_onStreamingChanged()
{
    if (!_videoProvider) {
        return;
    }
    const bool streaming = SarvoVideoHooks::streaming();
    if (streaming) {
        _videoHasStreamed = true;
    }
    if (!_videoHasStreamed) {
        return;
    }
    const bool stalled = !streaming && _videoProvider->state() == SarvoVideoProvider::Ready;
    if (stalled != _videoProvider->streamStalled()) {
        _videoProvider->setStreamStalled(stalled);
    }
}

// Permission is read again because it may have changed during the wait for video. A tunnel that is
// not Idle is left alone, so a repeated call does not provision it twice.
void SarvoConnectionController::_startMavlinkIfAllowed()
{
    if (_service->canOperate() && _autoConnectMavlink && _mavlinkLink && _mavlinkLink->state() == SarvoMavlinkLink::Idle) {
        _mavlinkLink->startProvisioning();
    }
}

// Shows the selected extra stream, or the provider's stream if none is selected. If the selected
// stream is no longer listed, the address stays empty and the override is cleared; there is no
// fallback to the main stream.
void SarvoConnectionController::_applyVideoOverride()
{
    QUrl url;
    if (_selectedStreamId.isEmpty()) {
        url = _videoProvider ? _videoProvider->streamUrl() : QUrl();
    } else if (_additionalVideoStreams) {
        const int row = _additionalVideoStreams->indexOf(_selectedStreamId);
        if (row >= 0) {
            url = _additionalVideoStreams->index(row).data(SarvoAdditionalVideoStreams::MediaUrlRole).toUrl();
        }
    }
    if (url.isEmpty()) {
        _overrideUrl.clear();
        _overrideLabel.clear();
        SarvoVideoHooks::clear();
        return;
    }
    const QString label = _service->terminalModel()->towerSummary(_activeTowerId).displayName;
    // A model update that changes neither address nor label must not activate the running video
    // again.
    if (url == _overrideUrl && label == _overrideLabel) {
        return;
    }
    _overrideUrl = url;
    _overrideLabel = label;
    SarvoVideoHooks::activate(url, label);
}

// Losing view permission ends the whole connection. Losing only operate permission keeps it, and
// _updatePermissions() passes the change to each object.
void SarvoConnectionController::_onPermissionsChanged()
{
    if (_activeTowerId.isEmpty() || _service->canView()) {
        _updatePermissions();
    } else {
        disconnectTerminal(false);
    }
}

void SarvoConnectionController::_updatePermissions()
{
    const bool operate = _service->canOperate();
    const bool view = _service->canView();
    if (_controlSession) {
        _controlSession->setOperatePermission(operate);
    }
    if (_videoProvider) {
        _videoProvider->setViewPermitted(view);
        _videoProvider->setOperatePermitted(operate);
        // Without view permission video fails in any case. With view but no operate permission it
        // fails only if an operator request is still pending.
        if (!view || (!operate && _videoProvider->operatorRequestPending())) {
            _videoProvider->fail(tr("Video access was revoked"), QStringLiteral("access_revoked"));
        }
    }
    if (_additionalVideoStreams) {
        _additionalVideoStreams->setOperatePermitted(operate);
    }
    if (_mavlinkLink) {
        _mavlinkLink->setOperatePermitted(operate);
        if (!operate) {
            _mavlinkLink->reset();
        }
    }
}

// _actionsBlocked doubles as the last known presence. Online with actions not blocked is no
// change; offline with actions not blocked is the moment the tower went away.
void SarvoConnectionController::_updateTerminalOnline()
{
    if (_activeTowerId.isEmpty()) {
        return;
    }
    const bool online = _service->terminalModel()->towerSummary(_activeTowerId).online;
    if (online == !_actionsBlocked) {
        return;
    }
    if (online) {
        _setActionsBlocked(false);
        _setWarningMessage(QString());
        if (_controlSession) {
            _controlSession->setTerminalOnline(true);
        }
        return;
    }
    _setActionsBlocked(true);
    _setWarningMessage(tr("Terminal went offline"));
    if (_controlSession) {
        // The session learns of the absence before it loses control. The final true asks for a
        // resume, which setTerminalOnline(true) tries when the tower is back.
        _controlSession->setTerminalOnline(false);
        _controlSession->loseControl(tr("Terminal went offline"), QStringLiteral("controlSession.terminalOffline"), true);
    }
}

void SarvoConnectionController::_onTerminalDataChanged(int firstRow, int lastRow)
{
    if (_activeTowerId.isEmpty() || !_additionalVideoStreams) {
        return;
    }
    SarvoTerminalModel *towers = _service->terminalModel();
    // An invalid index has row -1, so a range of -1 to 3 is searched as 0 to 3.
    for (int row = qMax(0, firstRow); row <= lastRow; ++row) {
        const SarvoTower *tower = towers->tower(row);
        if (tower && tower->towerId == _activeTowerId) {
            _additionalVideoStreams->seed(tower->additionalVideoStreams);
            // The new list may have changed the selected stream's address or dropped the stream.
            _applyVideoOverride();
            return;
        }
    }
}

void SarvoConnectionController::_setWarningMessage(const QString &text)
{
    if (text != _warningMessage) {
        _warningMessage = text;
        emit warningMessageChanged();
    }
}

void SarvoConnectionController::_setActionsBlocked(bool blocked)
{
    if (blocked != _actionsBlocked) {
        _actionsBlocked = blocked;
        emit actionsBlockedChanged();
    }
}
