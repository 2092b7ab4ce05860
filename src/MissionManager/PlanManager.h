#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

class MissionItem;
class OBKTimer;
class Vehicle;

typedef struct __mavlink_message mavlink_message_t;

OBK_DECLARE_LOGGING_CATEGORY(PlanManagerLog)

// The MAVLink mission micro-protocol for one plan type (0 mission, 1 fence, 2 rally) of one
// vehicle: write (MISSION_COUNT, items on request, the vehicle's MISSION_ACK), read
// (MISSION_REQUEST_LIST, MISSION_COUNT, items one by one, our MISSION_ACK) and remove-all, one
// transaction at a time, on the vehicle's primary link. Every step is answered within a time-out
// on the program's clock and resent a bounded number of times (_ackTimeout decides them all).
class PlanManager : public QObject
{
    Q_OBJECT

public:
    PlanManager(Vehicle *vehicle, int planType);
    ~PlanManager() override;

    enum ErrorCode_t {
        InternalFault = 0,
        AckTimedOut = 1,
        SequenceBroken = 2,
        RequestOutOfRange = 3,
        VehicleRejected = 5,
        RetriesExhausted = 7,
        // A coordinate that MISSION_ITEM_INT cannot carry; nothing was sent.
        ItemNotSendable = 8,
    };
    Q_ENUM(ErrorCode_t)

    // The items belong to the engine from this call on, unless it is refused because a
    // transaction runs (then the caller keeps them).
    void writeMissionItems(const QList<MissionItem *> &missionItems);
    void loadFromVehicle();
    void removeAll();

    bool inProgress() const { return _transactionInProgress != TransactionNone; }
    const QList<MissionItem *> &missionItems() const { return _missionItems; }
    int currentIndex() const { return _currentMissionIndex; }
    int lastCurrentIndex() const { return _lastCurrentIndex; }
    int planType() const { return _planType; }

    // Frames and scaling of MISSION_ITEM_INT x and y; false when the value does not fit in 32 bits.
    static bool coordinateToWire(double value, int frame, qint32 *wire);
    static double coordinateFromWire(qint32 wire, int frame);

    static constexpr int kAckTimeoutMsecs = 1500;
    static constexpr int kItemRequestTimeoutMsecs = 250;
    // Resends of one step; the seventh time-out fails the transaction.
    static constexpr int kMaxRetries = 5;

signals:
    void newMissionItemsAvailable(bool removeAllRequested);
    void inProgressChanged(bool inProgress);
    void error(int errorCode, const QString &errorMsg);
    void currentIndexChanged(int currentIndex);
    void lastCurrentIndexChanged(int lastCurrentIndex);
    void progressPctChanged(double progressPercentPct);
    void removeAllComplete(bool error);
    void sendComplete(bool error);
    void resumeMissionReady();
    void resumeMissionUploadFail();

protected:
    enum AckType_t {
        AckNone = 0,
        AckMissionCount = 1,
        AckMissionItem = 2,
        AckMissionRequest = 3,
        AckMissionClearAll = 4,
        AckGuidedItem = 5,
    };

    enum TransactionType_t {
        TransactionNone = 0,
        TransactionRead = 1,
        TransactionWrite = 2,
        TransactionRemoveAll = 3,
    };

    // Whether a mission message is the vehicle's own autopilot talking to this station: another
    // component (a camera) or a message meant for another station must not steer a transfer.
    bool _fromVehicleToUs(const mavlink_message_t &message, int targetSystem, int targetComponent) const;
    bool _fromVehicleComponent(const mavlink_message_t &message) const;

    void _connectToMavlink();
    void _disconnectFromMavlink();
    void _setTransactionInProgress(TransactionType_t type);
    void _writeMissionItemsWorker();
    void _armAckTimer(AckType_t ack, int msecs);
    void _sendError(ErrorCode_t errorCode, const QString &errorMsg);
    void _endTransaction(bool success, bool guidedItemWrite = false);
    void _deleteWriteItems();
    QString _planTypeString() const;
    // Runs as a write ends, before sendComplete goes out: a manager that keeps what the vehicle
    // holds brings it up to date here, so that listeners see the outcome.
    virtual void _writeDone(bool error);

    Vehicle *_vehicle = nullptr;
    int _planType = 0;
    OBKTimer *_ackTimeoutTimer = nullptr;
    AckType_t _expectedAck = AckNone;
    int _retryCount = 0;
    TransactionType_t _transactionInProgress = TransactionNone;
    bool _resumeMission = false;
    QList<int> _itemIndicesToWrite;
    QList<int> _itemIndicesToRead;
    int _lastMissionRequest = -1;
    int _missionItemCountToRead = -1;
    // The last whole percent told through progressPctChanged; -1 before a transfer's first.
    int _progressStep = -1;
    QList<MissionItem *> _missionItems;
    QList<MissionItem *> _writeMissionItems;
    int _currentMissionIndex = -1;
    int _lastCurrentIndex = -1;

private slots:
    void _mavlinkMessageReceived(const mavlink_message_t &message);
    void _ackTimeout();

private:
    void _writeMissionCount();
    void _sendMissionItem(int seq);
    void _requestList();
    void _requestNextMissionItem();
    void _readTransactionComplete();
    void _removeAllWorker();
    bool _checkForExpectedAck(AckType_t receivedAck);
    void _handleMissionRequest(const mavlink_message_t &message, bool missionItemInt);
    void _handleMissionCount(const mavlink_message_t &message);
    void _handleMissionItem(const mavlink_message_t &message);
    void _handleMissionAck(const mavlink_message_t &message);
    QString _ackTypeToString(AckType_t ackType) const;
    QString _missionResultToString(int result) const;
    QString _lastMissionRequestString(int result) const;
    void _deletePlanItems();
    void _emitSendComplete(bool error);
    void _reportProgress(double fraction);

    QMetaObject::Connection _mavlinkConnection;
};
