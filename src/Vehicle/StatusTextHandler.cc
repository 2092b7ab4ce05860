#include "StatusTextHandler.h"

#include "StatusTextMessageList.h"

#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKTimer.h"

#include "mavlink_msg_statustext.h"

#include <QtCore/QDateTime>

OBK_LOGGING_CATEGORY(StatusTextHandlerLog, "MAVLink.StatusTextHandler")

namespace {

constexpr int kTextLength = 50;

struct SeverityStyle
{
    StatusTextHandler::MessageType type;
    const char *marker;
    const char *word;
};

SeverityStyle severityStyle(int severity)
{
    switch (severity) {
    case MAV_SEVERITY_EMERGENCY:
        return {StatusTextHandler::MessageType::Error, "<#E>", QT_TRANSLATE_NOOP("StatusTextHandler", "EMERGENCY")};
    case MAV_SEVERITY_ALERT:
        return {StatusTextHandler::MessageType::Error, "<#E>", QT_TRANSLATE_NOOP("StatusTextHandler", "ALERT")};
    case MAV_SEVERITY_CRITICAL:
        return {StatusTextHandler::MessageType::Error, "<#E>", QT_TRANSLATE_NOOP("StatusTextHandler", "Critical")};
    case MAV_SEVERITY_ERROR:
        return {StatusTextHandler::MessageType::Error, "<#E>", QT_TRANSLATE_NOOP("StatusTextHandler", "Error")};
    case MAV_SEVERITY_WARNING:
        return {StatusTextHandler::MessageType::Warning, "<#I>", QT_TRANSLATE_NOOP("StatusTextHandler", "Warning")};
    case MAV_SEVERITY_NOTICE:
        return {StatusTextHandler::MessageType::Warning, "<#I>", QT_TRANSLATE_NOOP("StatusTextHandler", "Notice")};
    case MAV_SEVERITY_INFO:
        return {StatusTextHandler::MessageType::Normal, "<#N>", QT_TRANSLATE_NOOP("StatusTextHandler", "Info")};
    case MAV_SEVERITY_DEBUG:
        return {StatusTextHandler::MessageType::Normal, "<#N>", QT_TRANSLATE_NOOP("StatusTextHandler", "Debug")};
    default:
        return {StatusTextHandler::MessageType::Normal, "<#N>", ""};
    }
}

} // namespace

StatusTextHandler::StatusTextHandler(QObject *parent)
    : QObject(parent)
    , _messageList(new StatusTextMessageList(this))
{
}

StatusTextHandler::~StatusTextHandler()
{
    clearMessages();
    // Pending texts are dropped without being emitted.
    _pending.clear();
    _chunkTimers.clear();
}

QString StatusTextHandler::getMessageText(const mavlink_message_t &message)
{
    // Through the zero-filled record: a payload cut short leaves no stale bytes in the text.
    mavlink_statustext_t statusText{};
    mavlink_msg_statustext_decode(&message, &statusText);
    return QString::fromUtf8(statusText.text, qsizetype(qstrnlen(statusText.text, kTextLength)));
}

void StatusTextHandler::mavlinkMessageReceived(const mavlink_message_t &message)
{
    // Decoding zero-fills a payload cut short by MAVLink 2, so missing extensions read as 0.
    mavlink_statustext_t statusText{};
    mavlink_msg_statustext_decode(&message, &statusText);
    const QString text = getMessageText(message);
    const uint8_t compId = message.compid;
    const auto severity = MAV_SEVERITY(statusText.severity);

    auto found = _pending.find(compId);
    if (found != _pending.end() && found->second.chunkId != statusText.id) {
        // Another message from the same component: the one pending will not be finished.
        found->second.chunks.append(QString());
        _completeChunkedStatusText(compId);
        found = _pending.end();
    }

    if (statusText.id == 0) {
        PendingText &entry = _pending[compId];
        entry.chunkId = 0;
        entry.severity = severity;
        entry.chunks = QStringList{text};
    } else {
        if (found != _pending.end()) {
            QStringList &chunks = found->second.chunks;
            while (chunks.size() < statusText.chunk_seq) {
                chunks.append(QString());
            }
            chunks.append(text);
        } else {
            PendingText &entry = _pending[compId];
            entry.chunkId = statusText.id;
            entry.severity = severity;
            entry.chunks = QStringList{text};
        }
        _chunkTimer(compId)->start(kChunkTimeoutMsecs);
    }

    if (statusText.id == 0 || text.size() < kTextLength) {
        _completeChunkedStatusText(compId);
    }
}

OBKTimer *StatusTextHandler::_chunkTimer(uint8_t compId)
{
    std::unique_ptr<OBKTimer> &timer = _chunkTimers[compId];
    if (!timer) {
        timer = std::make_unique<OBKTimer>();
        timer->setSingleShot(true);
        (void)connect(timer.get(), &OBKTimer::timeout, this, [this, compId] { _chunkedStatusTextTimeout(compId); });
    }
    return timer.get();
}

void StatusTextHandler::_chunkedStatusTextTimeout(uint8_t compId)
{
    const auto found = _pending.find(compId);
    if (found == _pending.end()) {
        return;
    }
    found->second.chunks.append(QString());
    _completeChunkedStatusText(compId);
}

void StatusTextHandler::_completeChunkedStatusText(uint8_t compId)
{
    const auto found = _pending.find(compId);
    if (found == _pending.end()) {
        return;
    }
    QString joined;
    for (const QString &chunk : std::as_const(found->second.chunks)) {
        //: Indicates missing chunk from chunked STATUS_TEXT
        joined += chunk.isEmpty() ? tr(" ... ") : chunk;
    }
    const MAV_SEVERITY severity = found->second.severity;
    // Gone before anyone hears of the text, which may bring the next message here.
    _pending.erase(found);
    if (const auto timer = _chunkTimers.find(compId); timer != _chunkTimers.end()) {
        timer->second->stop();
    }
    emit textMessageReceived(MAV_COMPONENT(compId), severity, joined, QString());
}

void StatusTextHandler::handleHTMLEscapedTextMessage(MAV_COMPONENT compId, MAV_SEVERITY severity, const QString &text,
                                                     const QString &description)
{
    QString htmlText = QString(text).replace(QStringLiteral("\n"), QStringLiteral("<br/>"));
    if (!description.isEmpty()) {
        htmlText += QStringLiteral("<br/><small><small>") +
                    QString(description).replace(QStringLiteral("\n"), QStringLiteral("<br/>")) +
                    QStringLiteral("</small></small>");
    }

    if (_firstCompId == 251) {
        _firstCompId = uint8_t(compId);
    } else if (uint8_t(compId) != _firstCompId) {
        _multiComp = true;
    }

    if (int(severity) < 0 || int(severity) > MAV_SEVERITY_DEBUG) {
        qCWarning(StatusTextHandlerLog) << "Invalid MAV_SEVERITY";
    }
    const SeverityStyle style = severityStyle(int(severity));
    const QString compText = _multiComp ? QStringLiteral("COMP:%1").arg(int(compId)) : QString();
    const QString time = OBKClock::nowUtc().toLocalTime().toString(QStringLiteral("hh:mm:ss.zzz"));
    const QString formatted = QStringLiteral("<font style=\"%1\">[%2 %3] %4: %5</font><br/>")
                                  .arg(QLatin1String(style.marker), time, compText,
                                       tr(style.word), htmlText);

    emit newFormattedMessage(formatted);
    _messageList->add(formatted);
    _handleTextMessage(uint32_t(_messageList->count()), style.type);

    if (int(severity) >= MAV_SEVERITY_EMERGENCY && int(severity) <= MAV_SEVERITY_ERROR) {
        emit newErrorMessage(text);
    }
}

void StatusTextHandler::_handleTextMessage(uint32_t newCount, MessageType messageType)
{
    Q_UNUSED(newCount)
    switch (messageType) {
    case MessageType::Normal:
        ++_normalCount;
        break;
    case MessageType::Warning:
        ++_warningCount;
        break;
    case MessageType::Error:
        ++_errorCount;
        break;
    case MessageType::None:
        break;
    }
    _updateCountAndType();
}

void StatusTextHandler::_updateCountAndType()
{
    const uint32_t count = _errorCount + _warningCount + _normalCount;
    if (count != _messageCount) {
        _messageCount = count;
        emit messageCountChanged(_messageCount);
    }
    MessageType type = MessageType::None;
    if (_errorCount > 0) {
        type = MessageType::Error;
    } else if (_warningCount > 0) {
        type = MessageType::Warning;
    } else if (_normalCount > 0) {
        type = MessageType::Normal;
    }
    if (type != _messageType) {
        _messageType = type;
        emit messageTypeChanged();
    }
}

void StatusTextHandler::clearMessages()
{
    _messageList->clear();
    resetAllMessages();
}

void StatusTextHandler::resetAllMessages()
{
    _errorCount = 0;
    _warningCount = 0;
    _normalCount = 0;
    _updateCountAndType();
}

void StatusTextHandler::resetErrorLevelMessages()
{
    _errorCount = 0;
    _updateCountAndType();
}

QString StatusTextHandler::formattedMessages() const
{
    // Newest first, built in one pass: putting each in front of the rest copied the whole text
    // once per message.
    const QList<QString> &texts = _messageList->texts();
    qsizetype size = 0;
    for (const QString &text : texts) {
        size += text.size();
    }
    QString result;
    result.reserve(size);
    for (auto it = texts.crbegin(); it != texts.crend(); ++it) {
        result += *it;
    }
    return result;
}
