#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/VehicleTypes.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <memory>

class LinkInterface;
class OBKTimer;
class Vehicle;

OBK_DECLARE_LOGGING_CATEGORY(MavCommandQueueLog)

// The one road by which a vehicle's commands (COMMAND_LONG and COMMAND_INT) reach it. Refuses
// commands it could not tell apart on the way back, sends on the vehicle's primary link, waits
// for the matching COMMAND_ACK, resends on silence and reports each outcome exactly once: to the
// caller's result handler, or through commandResult when there is none. Main thread only.
class MavCommandQueue : public QObject, public VehicleTypes
{
    Q_OBJECT

public:
    // One pending command.
    struct MavCommandEntry_t
    {
        int targetCompId = 0;
        bool useCommandInt = false;
        MAV_CMD command = MAV_CMD(0);
        MAV_FRAME frame = MAV_FRAME_GLOBAL;
        float rgParam1 = 0;
        float rgParam2 = 0;
        float rgParam3 = 0;
        float rgParam4 = 0;
        double rgParam5 = 0;
        double rgParam6 = 0;
        float rgParam7 = 0;
        bool showError = true;
        MavCmdAckHandlerInfo_t ackHandlerInfo;
        int maxTries = 1;
        int tryCount = 0;
        qint64 elapsedStartMsecs = 0; // on the program's clock; restarted by an in-progress ack
        qint64 queuedMsecs = 0;
        qint64 lastSentMsecs = 0;
        bool inProgressSeen = false;
        int ackTimeoutMSecs = 0;
        // A REQUEST_MESSAGE's message came, and whether its arrival or the ack measured the link.
        bool messageSeen = false;
        bool roundTripNoted = false;
        // The requester took the message asked for (see requestAnswered).
        bool answered = false;
        // A refusal is told by the sender (see setRefusalToldBySender).
        bool refusalToldBySender = false;
    };

    static constexpr int kTimeoutCheckIntervalMSecs = 500;
    static constexpr int kAckTimeoutMSecs = 1200;
    static constexpr int kHighLatencyAckTimeoutMSecs = 120000;
    // A command tried more than once waits for its ack a few round trips of a timed link, not
    // less than this, before it is sent again; it still is not given up sooner than before.
    static constexpr int kAckTimeoutFloorMSecs = 300;

    explicit MavCommandQueue(Vehicle *vehicle);
    ~MavCommandQueue() override;

    // COMMAND_LONG without a handler; the outcome arrives through commandResult.
    void sendCommand(int targetCompId, MAV_CMD command, bool showError, float param1 = 0.0f, float param2 = 0.0f,
                     float param3 = 0.0f, float param4 = 0.0f, float param5 = 0.0f, float param6 = 0.0f,
                     float param7 = 0.0f);
    // COMMAND_INT without a handler: param5 and param6 are degrees (raw values in MAV_FRAME_MISSION).
    void sendCommandInt(int targetCompId, MAV_CMD command, MAV_FRAME frame, bool showError, float param1,
                        float param2, float param3, float param4, double param5, double param6, float param7);
    // Sends a command the vehicle may not support; runs `fallback` instead once it is known not to.
    // `frame` is the COMMAND_INT's frame.
    void sendWithFallback(std::function<void()> fallback, bool commandInt, int targetCompId, MAV_CMD command,
                          bool showError, float param1, float param2, float param3, float param4, double param5,
                          double param6, float param7, MAV_FRAME frame = MAV_FRAME_GLOBAL);
    // The one entry point that queues a command; `ackHandlerInfo` may be null.
    void sendWorker(bool commandInt, bool showError, const MavCmdAckHandlerInfo_t *ackHandlerInfo, int targetCompId,
                    MAV_CMD command, MAV_FRAME frame, float param1, float param2, float param3, float param4,
                    double param5, double param6, float param7);

    // Every COMMAND_ACK of the vehicle's system id.
    void handleCommandAck(const mavlink_message_t &message, const mavlink_command_ack_t &ack);
    // Every message of the vehicle: the message a REQUEST_MESSAGE sent once asks for measures the
    // link's round trip as its ack does, so a lost ack still leaves the link timed.
    void handleMessage(const mavlink_message_t &message);

    // The requester has the message a pending REQUEST_MESSAGE to that component asked for: the
    // request is done and its ack would only confirm it. It is not sent again: once sent more than
    // once (its first ack overdue) it ends at once as accepted, otherwise so when its next try is
    // due, unless the ack comes first.
    void requestAnswered(int targetCompId, int messageId);
    // Whether `message` answers a REQUEST_MESSAGE for its id whose first message-specific
    // parameter (the command's param2) is `firstParam`: an interval report must be of the message
    // asked about, a flight mode of the index asked.
    static bool answersRequest(const mavlink_message_t &message, float firstParam);

    // Drops every pending command without telling anyone; the queue stays inert after.
    void stop();
    bool isStopped() const { return _stopped; }

    // Index of the first pending entry for (component, command), or -1.
    int findEntryIndex(int targetCompId, MAV_CMD command) const;
    const QList<MavCommandEntry_t> &pendingCommands() const { return _mavCommandList; }

    static QString failureCodeText(int failureCode);

    // The vehicle's refusal of the pending command to that component is told by its sender, with
    // the vehicle's reason; the queue still tells a missing answer when the entry shows errors.
    void setRefusalToldBySender(int targetCompId, MAV_CMD command);

signals:
    void commandResult(int vehicleId, int targetComponent, int command, int ackResult, int failureCode);

private slots:
    void _responseTimeoutCheck();

private:
    void _sendFromList(int index);
    // Ends an answered REQUEST_MESSAGE as accepted.
    void _settleAnswered(int index);
    // The entry's wait for its ack before it is sent again (or given up), and whether that time
    // has passed at `now`.
    bool _sizedByLink(const MavCommandEntry_t &entry) const;
    int _tryTimeoutMSecs(const MavCommandEntry_t &entry) const;
    bool _tryTimedOut(const MavCommandEntry_t &entry, qint64 now) const;
    // Arms the check that keeps a wait shorter than the regular check's.
    void _armRetryCheck();
    void _reportFailure(const MavCmdAckHandlerInfo_t &info, int targetCompId, MAV_CMD command,
                        MavCmdResultFailureCode_t failureCode);
    void _showCommandAckError(const mavlink_command_ack_t &ack);
    QString _formatCommand(MAV_CMD command, float param1) const;
    static int _maxTries(MAV_CMD command);
    // The ack of a command sent once, answered by the vehicle's link handling (not by work that
    // takes time on board), measures the link's round trip.
    void _noteRoundTrip(MavCommandEntry_t &entry, const mavlink_command_ack_t &ack);
    // Adds a round-trip sample; the first one re-arms the retry check.
    void _addRoundTripSample(qint64 msecs);
    std::shared_ptr<LinkInterface> _primaryLink() const;
    static quint64 _messageKey(int compId, int messageId) { return (quint64(quint8(compId)) << 32) | quint32(messageId); }

    // The handler records of sendWithFallback commands still waiting; each is freed when its
    // handler runs, or by stop() and the destructor, which drop the commands without calling it.
    struct FallbackRecord;
    static void _fallbackResultHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                                       MavCmdResultFailureCode_t failureCode);
    void _freeFallbackRecords();

    enum CommandSupport { CommandSupported, CommandUnsupported, CommandSupportUnknown };
    CommandSupport _commandSupport(MAV_CMD command) const;
    void _setCommandSupport(MAV_CMD command, CommandSupport support);

    Vehicle *_vehicle = nullptr;
    QList<MavCommandEntry_t> _mavCommandList;
    OBKTimer *_responseCheckTimer = nullptr;
    OBKTimer *_retryCheckTimer = nullptr;
    bool _stopped = false;
    QList<FallbackRecord *> _fallbackRecords;
    QHash<int, CommandSupport> _learnedCommandSupport;
    // Messages (component << 32 | message id) that came with no request of them waiting: their
    // arrival after a request may be the vehicle's own copy, sent before the request got there,
    // and would make the round trip too short. Those whose accepted ack came first: the next one
    // is the answer, not an unasked copy.
    QSet<quint64> _unaskedMessages;
    QSet<quint64> _owedMessages;
};
