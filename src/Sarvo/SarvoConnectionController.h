/*
 * Gives QML one object for the connection to a tower: its id, warning, blocked flag, chosen stream
 * and four per-tower objects. Those four share activeTowerIdChanged as their notify signal because
 * they come and go with the connection. QML acts through connectToTerminal(),
 * disconnectFromTerminal() and selectedStreamId, while the private handlers react to the service,
 * the provider and the claim timer.
 */
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

// Pointers and references need only these declarations; moc gets the full property types from the
// Q_MOC_INCLUDE lines.
class OBKTimer;
class SarvoAdditionalVideoStreams;
class SarvoControlSession;
class SarvoMavlinkLink;
class SarvoService;
class SarvoVideoProvider;
struct SarvoApiResult;

// Connects the signed-in operator to one tower: makes its video provider, extra streams, MAVLink
// tunnel and control session, claims the spectator role, starts video and tunnel in that order,
// follows the tower's presence and the operator's permissions, and puts the tower's video in the
// video manager's place. A disconnect first gives back a pilot role being taken or held.
class SarvoConnectionController : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("Sarvo/SarvoAdditionalVideoStreams.h")
    Q_MOC_INCLUDE("Sarvo/SarvoControlSession.h")
    Q_MOC_INCLUDE("Sarvo/SarvoMavlinkLink.h")
    Q_MOC_INCLUDE("Sarvo/SarvoVideoProvider.h")
    Q_PROPERTY(QString activeTowerId READ activeTowerId NOTIFY activeTowerIdChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY activeTowerIdChanged)
    Q_PROPERTY(QString warningMessage READ warningMessage NOTIFY warningMessageChanged)
    Q_PROPERTY(bool actionsBlocked READ actionsBlocked NOTIFY actionsBlockedChanged)
    Q_PROPERTY(SarvoVideoProvider *videoProvider READ videoProvider NOTIFY activeTowerIdChanged)
    Q_PROPERTY(SarvoAdditionalVideoStreams *additionalVideoStreams READ additionalVideoStreams NOTIFY activeTowerIdChanged)
    Q_PROPERTY(SarvoMavlinkLink *mavlinkLink READ mavlinkLink NOTIFY activeTowerIdChanged)
    Q_PROPERTY(SarvoControlSession *controlSession READ controlSession NOTIFY activeTowerIdChanged)
    Q_PROPERTY(QString selectedStreamId READ selectedStreamId WRITE setSelectedStreamId NOTIFY selectedStreamIdChanged)

public:
    // An unanswered claim holds video back for 2000 ms; then video starts with a warning.
    static constexpr int kSpectatorClaimTimeoutMs = 2000;

    // The service becomes the QObject parent and must not be null, since the constructor uses it
    // at once.
    explicit SarvoConnectionController(SarvoService *service);
    ~SarvoConnectionController() override;

    QString activeTowerId() const { return _activeTowerId; }
    bool connected() const { return !_activeTowerId.isEmpty(); }
    QString warningMessage() const { return _warningMessage; }
    bool actionsBlocked() const { return _actionsBlocked; }
    // Null without a connection, like the three getters below. The object is deleted on
    // disconnect, so the pointer must not be kept beyond it.
    SarvoVideoProvider *videoProvider() const { return _videoProvider; }
    SarvoAdditionalVideoStreams *additionalVideoStreams() const { return _additionalVideoStreams; }
    SarvoMavlinkLink *mavlinkLink() const { return _mavlinkLink; }
    SarvoControlSession *controlSession() const { return _controlSession; }
    QString selectedStreamId() const { return _selectedStreamId; }
    void setSelectedStreamId(const QString &streamId);

    Q_INVOKABLE void connectToTerminal(const QString &towerId);
    Q_INVOKABLE void disconnectFromTerminal() { disconnectTerminal(false); }
    // On sign-out the tower is also asked to close an open tunnel.
    void disconnectTerminal(bool onSignOut);

signals:
    // Emitted once the per-tower objects exist or are gone, so their properties can be read again
    // on it.
    void activeTowerIdChanged();
    void warningMessageChanged();
    void actionsBlockedChanged();
    void selectedStreamIdChanged();

private:
    void _teardownTerminal();
    void _dropSpectatorClaim();
    void _onSpectatorClaimAnswer(const SarvoApiResult &result);
    void _onSpectatorClaimTimeout();
    void _startVideoIfConfigured();
    void _onMediaStreamsFetched(const SarvoApiResult &result);
    void _onStreamUrlChanged();
    void _onVideoStateChanged();
    void _stopWaitingForVideo();
    void _applyVideoTransport();
    void _onStreamingChanged();
    void _startMavlinkIfAllowed();
    void _applyVideoOverride();
    void _onPermissionsChanged();
    void _updatePermissions();
    void _updateTerminalOnline();
    void _onTerminalDataChanged(int firstRow, int lastRow);
    void _setWarningMessage(const QString &text);
    void _setActionsBlocked(bool blocked);

    SarvoService *_service = nullptr;
    // This and the next three objects are created in connectToTerminal() and deleted in
    // _teardownTerminal().
    SarvoVideoProvider *_videoProvider = nullptr;
    SarvoAdditionalVideoStreams *_additionalVideoStreams = nullptr;
    SarvoMavlinkLink *_mavlinkLink = nullptr;
    SarvoControlSession *_controlSession = nullptr;
    // Empty means not connected.
    QString _activeTowerId;
    QString _warningMessage;
    QString _selectedStreamId;
    // Address and label last given to SarvoVideoHooks::activate(), kept to skip a repeat. Both are
    // emptied when the hook is cleared.
    QUrl _overrideUrl;
    QString _overrideLabel;
    OBKTimer *_spectatorClaimTimer = nullptr;
    QMetaObject::Connection _spectatorClaimConnection;
    QMetaObject::Connection _mediaStreamsConnection;
    QMetaObject::Connection _streamingConnection;
    // True once video has run during the provider's present Ready state.
    bool _videoHasStreamed = false;
    bool _actionsBlocked = false;
    bool _spectatorClaimPending = false;
    // Set by the first start, so a second call on the same connection does nothing.
    bool _videoStartDone = false;
    // True while the automatic tunnel is held back for video.
    bool _waitingForVideo = false;
    // Operate permission and setting combined, as read when connecting.
    bool _autoConnectMavlink = false;
};
