/*
 * Keeps one model row per further stream of a single tower and turns socket events into row
 * changes. Rows come from seeding; a start or stop command only sends a request, and the row's
 * running state changes when the matching event comes back. Commands and events both find their
 * row by stream id, so a stream that was not seeded can be neither started nor updated.
 */
#include "SarvoAdditionalVideoStreams.h"

#include "SarvoMediaUrl.h"
#include "SarvoOperationLog.h"
#include "SarvoSocketClient.h"

#include <QtCore/QJsonObject>

namespace {

const QString kPublishing = QStringLiteral("tower:additional_video_is_publishing");
const QString kStopped = QStringLiteral("tower:additional_video_stopped");
const QString kPlayError = QStringLiteral("towers:additional_video_play_error");

// A missing, null or numeric value becomes an empty string, so an id sent as the number 7 counts
// as no id.
QString streamText(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

} // namespace

SarvoAdditionalVideoStreams::SarvoAdditionalVideoStreams(SarvoSocketClient *socketClient, const QUrl &rtspBaseUrl,
                                                         const QString &towerId, QObject *parent)
    : QAbstractListModel(parent)
    , _socketClient(socketClient)
    , _rtspBaseUrl(rtspBaseUrl)
    , _towerId(towerId)
{
    // The result of this first subscription is ignored: it is repeated on each change to Connected
    // and before each command, where a failure is reported.
    if (_socketClient) {
        (void)_subscribe();
        connect(_socketClient, &SarvoSocketClient::eventReceived, this, &SarvoAdditionalVideoStreams::_eventReceived);
        connect(_socketClient, &SarvoSocketClient::stateChanged, this, [this] {
            if (_socketClient && _socketClient->state() == SarvoSocketClient::Connected) {
                (void)_subscribe();
            }
        });
    }
}

// The chain stops at the first event that cannot be subscribed, so true means that all three were
// accepted.
bool SarvoAdditionalVideoStreams::_subscribe()
{
    return _socketClient && _socketClient->subscribe(kPublishing) && _socketClient->subscribe(kStopped)
           && _socketClient->subscribe(kPlayError);
}

void SarvoAdditionalVideoStreams::_log(const QString &operation, bool success, const QString &streamId,
                                       const QString &errorType)
{
    logSarvoOperation({.operation = operation, .towerId = _towerId, .streamId = streamId, .success = success, .errorType = errorType});
}

// Rows are built apart from _streams, which is still needed to look up earlier state, and swapped
// in at the end. Their order follows the array, and a stream absent from it disappears from the
// model.
void SarvoAdditionalVideoStreams::seed(const QJsonArray &streams)
{
    QList<SarvoAdditionalVideoStream> rows;
    for (const QJsonValue &element : streams) {
        if (!element.isObject()) {
            continue;
        }
        const QJsonObject object = element.toObject();
        const QString id = streamText(object.value(QStringLiteral("id")));
        if (id.isEmpty()) {
            continue;
        }
        // The id is the lookup key, so the first entry with an id wins and a later one is logged
        // and dropped.
        if (std::any_of(rows.cbegin(), rows.cend(), [&](const SarvoAdditionalVideoStream &row) { return row.streamId == id; })) {
            _log(QStringLiteral("additionalVideo.seed"), false, id, QStringLiteral("duplicate_stream_id"));
            continue;
        }
        // A known stream starts from its old row, so seeding again while it runs keeps its running
        // flag, token, address and error; name and enabled come from the record.
        const int current = indexOf(id);
        SarvoAdditionalVideoStream row = current >= 0 ? _streams.at(current) : SarvoAdditionalVideoStream{};
        row.streamId = id;
        row.name = streamText(object.value(QStringLiteral("name")));
        row.enabled = object.value(QStringLiteral("enabled")).toBool(false);
        rows.append(row);
    }
    beginResetModel();
    _streams = rows;
    endResetModel();
}

int SarvoAdditionalVideoStreams::indexOf(const QString &streamId) const
{
    if (streamId.isEmpty()) {
        return -1;
    }
    for (int i = 0; i < _streams.size(); ++i) {
        if (_streams.at(i).streamId == streamId) {
            return i;
        }
    }
    return -1;
}

void SarvoAdditionalVideoStreams::startStream(const QString &streamId)
{
    _command(QStringLiteral("tower:play_additional_video"), streamId);
}

void SarvoAdditionalVideoStreams::stopStream(const QString &streamId)
{
    _command(QStringLiteral("tower:stop_additional_video"), streamId);
}

// Without permission, which is the initial state, nothing is sent, logged or shown. Later failures
// are logged, and once the row is known they also appear as its error text.
void SarvoAdditionalVideoStreams::_command(const QString &event, const QString &streamId)
{
    if (!_operatePermitted) {
        return;
    }
    const int row = indexOf(streamId);
    if (row < 0) {
        _log(QStringLiteral("additionalVideo.command"), false, streamId, QStringLiteral("unknown_stream"));
        return;
    }
    if (!_socketClient) {
        _failCommand(row, tr("Not connected to the Sarvo server"), QStringLiteral("socket_unavailable"));
        return;
    }
    if (!_subscribe()) {
        _failCommand(row, tr("Failed to subscribe to additional video stream events"), QStringLiteral("subscribe_failed"));
        return;
    }
    const bool sent = _socketClient->state() == SarvoSocketClient::Connected && _socketClient->namespaceConnected()
                      && _socketClient->emitEvent(event, QJsonObject{{QStringLiteral("tower_id"), _towerId},
                                                                     {QStringLiteral("stream_id"), streamId}});
    if (!sent) {
        _failCommand(row, tr("Failed to send the additional video stream command"), QStringLiteral("emit_failed"));
        return;
    }
    // A sent command removes the error of an earlier attempt; running stays as it is until the
    // publishing or stopped event arrives.
    if (!_streams.at(row).errorMessage.isEmpty()) {
        _streams[row].errorMessage.clear();
        emit dataChanged(index(row), index(row), {ErrorMessageRole});
    }
    _log(QStringLiteral("additionalVideo.command"), true, streamId, QString());
}

// The row must be valid, which _command ensures through indexOf. Repeating the same failure logs
// again but does not notify the views twice.
void SarvoAdditionalVideoStreams::_failCommand(int row, const QString &text, const QString &reason)
{
    if (_streams.at(row).errorMessage != text) {
        _streams[row].errorMessage = text;
        emit dataChanged(index(row), index(row), {ErrorMessageRole});
    }
    _log(QStringLiteral("additionalVideo.command"), false, _streams.at(row).streamId, reason);
}

void SarvoAdditionalVideoStreams::_eventReceived(const QString &eventName, const QJsonArray &arguments)
{
    const bool playError = eventName == kPlayError;
    if (!playError && eventName != kPublishing && eventName != kStopped) {
        return;
    }
    for (const QJsonValue &argument : arguments) {
        if (!argument.isObject()) {
            continue;
        }
        const QJsonObject object = argument.toObject();
        const QString tower = streamText(object.value(QStringLiteral("tower_id")));
        const QString streamId = streamText(object.value(QStringLiteral("stream_id")));
        // A play error may leave tower_id out and is then matched by stream id alone. A tower_id
        // that is present but null, empty or not a string is refused even there, and the other two
        // events must name this tower.
        const bool ours = tower.isEmpty() ? playError && !object.contains(QStringLiteral("tower_id")) : tower == _towerId;
        if (!ours) {
            _log(QStringLiteral("additionalVideo.event"), false, streamId, QStringLiteral("tower_mismatch"));
            continue;
        }
        const int row = indexOf(streamId);
        if (row < 0) {
            _log(QStringLiteral("additionalVideo.event"), false, streamId, QStringLiteral("unknown_stream"));
            continue;
        }
        SarvoAdditionalVideoStream &stream = _streams[row];
        // stream refers to the row itself, so only this copy from before the edits can show which
        // roles changed.
        const SarvoAdditionalVideoStream before = stream;
        if (playError) {
            stream.errorMessage = streamText(object.value(QStringLiteral("error_message")));
        } else if (eventName == kPublishing) {
            stream.running = true;
            stream.errorMessage.clear();
            // An event without a token keeps the one already held; with none at all the address is
            // empty. Tower t1 and stream s2 give the name t1_-_-_s2.
            const QString token = streamText(object.value(QStringLiteral("stream_video_token")));
            if (!token.isEmpty()) {
                stream.videoToken = token;
            }
            stream.mediaUrl = stream.videoToken.isEmpty()
                                  ? QUrl()
                                  : SarvoMediaUrl::build(_rtspBaseUrl, _towerId + QStringLiteral("_-_-_") + stream.streamId,
                                                         stream.videoToken);
        } else {
            // With the token dropped, the next publishing event must bring its own before there is
            // an address again.
            stream.running = false;
            stream.videoToken.clear();
            stream.mediaUrl = QUrl();
        }
        // The token has no role, so a new one shows only through mediaUrl. A repeated event that
        // changes nothing emits no signal but is still logged.
        QList<int> roles;
        if (stream.running != before.running) {
            roles << RunningRole;
        }
        if (stream.mediaUrl != before.mediaUrl) {
            roles << MediaUrlRole;
        }
        if (stream.errorMessage != before.errorMessage) {
            roles << ErrorMessageRole;
        }
        if (!roles.isEmpty()) {
            emit dataChanged(index(row), index(row), roles);
        }
        _log(QStringLiteral("additionalVideo.event"), !playError, stream.streamId,
             playError ? QStringLiteral("play_error") : QString());
    }
}

int SarvoAdditionalVideoStreams::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_streams.size());
}

QVariant SarvoAdditionalVideoStreams::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() < 0 || index.row() >= _streams.size()) {
        return {};
    }
    const SarvoAdditionalVideoStream &stream = _streams.at(index.row());
    switch (role) {
    case StreamIdRole: return stream.streamId;
    case NameRole: return stream.name;
    case EnabledRole: return stream.enabled;
    case RunningRole: return stream.running;
    case MediaUrlRole: return stream.mediaUrl;
    case ErrorMessageRole: return stream.errorMessage;
    default: return {};
    }
}

// Views bind to these names, and a role listed here also needs its case in data().
QHash<int, QByteArray> SarvoAdditionalVideoStreams::roleNames() const
{
    return {{StreamIdRole, "streamId"}, {NameRole, "name"}, {EnabledRole, "enabled"},
            {RunningRole, "running"},   {MediaUrlRole, "mediaUrl"}, {ErrorMessageRole, "errorMessage"}};
}
