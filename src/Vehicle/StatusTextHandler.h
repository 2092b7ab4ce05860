#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include "MAVLink/MAVLinkCodec.h"
#include "mavlink_enums.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <map>
#include <memory>

class OBKTimer;
class StatusTextMessageList;

OBK_DECLARE_LOGGING_CATEGORY(StatusTextHandlerLog)

// Turns a vehicle's STATUSTEXT messages into whole texts (chunks joined per sending component)
// and keeps the vehicle's list of formatted messages with its unread counts. The vehicle sits
// between the two jobs: it filters the reassembled texts and hands back, HTML-escaped, only those
// that belong in the list.
class StatusTextHandler : public QObject
{
    Q_OBJECT

public:
    enum class MessageType { None = 0, Normal = 1, Warning = 2, Error = 3 };

    // A text whose last chunk has not come this long after its latest chunk is emitted as it is.
    static constexpr int kChunkTimeoutMsecs = 1000;

    explicit StatusTextHandler(QObject *parent = nullptr);
    ~StatusTextHandler() override;

    // One STATUSTEXT of the vehicle's system.
    void mavlinkMessageReceived(const mavlink_message_t &message);
    static QString getMessageText(const mavlink_message_t &message);

    // `text` is escaped by the caller; it is shown as rich text.
    void handleHTMLEscapedTextMessage(MAV_COMPONENT compId, MAV_SEVERITY severity, const QString &text,
                                      const QString &description);
    void clearMessages();
    void resetAllMessages();
    void resetErrorLevelMessages();

    QString formattedMessages() const;
    // The stored messages as the message list shows them.
    StatusTextMessageList *messageList() const { return _messageList; }
    uint32_t messageCount() const { return _messageCount; }
    MessageType messageType() const { return _messageType; }

signals:
    void newFormattedMessage(const QString &message);
    void textMessageReceived(MAV_COMPONENT componentid, MAV_SEVERITY severity, const QString &text,
                             const QString &description);
    void messageCountChanged(uint32_t newCount);
    void messageTypeChanged();
    void newErrorMessage(const QString &message);

private:
    struct PendingText
    {
        uint16_t chunkId = 0;
        MAV_SEVERITY severity = MAV_SEVERITY_INFO;
        QStringList chunks; // an empty entry stands for a chunk that never came
    };
    void _chunkedStatusTextTimeout(uint8_t compId);
    OBKTimer *_chunkTimer(uint8_t compId);
    void _completeChunkedStatusText(uint8_t compId);
    void _handleTextMessage(uint32_t newCount, MessageType messageType);
    void _updateCountAndType();

    std::map<uint8_t, PendingText> _pending; // ordered by component id
    // One per component: another component's text completing must not hold this one back.
    std::map<uint8_t, std::unique_ptr<OBKTimer>> _chunkTimers;
    // The newest messages, formatted; its bound is the handler's.
    StatusTextMessageList *_messageList = nullptr;
    uint32_t _errorCount = 0;
    uint32_t _warningCount = 0;
    uint32_t _normalCount = 0;
    uint32_t _messageCount = 0;
    MessageType _messageType = MessageType::None;
    uint8_t _firstCompId = 251; // none seen yet
    bool _multiComp = false;
};
