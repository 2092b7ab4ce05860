#pragma once

#include "GPS/RTCM/ByteRateMeter.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QVariantList>

class OBKTimer;

// What the NTRIP stream delivers, for display: bytes and rate, messages per number, the age
// of the last correction and whether the stream went quiet. Announced at most once a second.
class NTRIPConnectionStats : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qulonglong bytesReceived READ bytesReceived NOTIFY bytesReceivedChanged)
    Q_PROPERTY(uint messagesReceived READ messagesReceived NOTIFY messagesReceivedChanged)
    Q_PROPERTY(double dataRateBytesPerSec READ dataRateBytesPerSec NOTIFY dataRateChanged)
    Q_PROPERTY(double correctionAgeSec READ correctionAgeSec NOTIFY correctionAgeChanged)
    Q_PROPERTY(bool dataStale READ dataStale NOTIFY dataStaleChanged)
    Q_PROPERTY(QVariantList messageCountsById READ messageCountsById NOTIFY messageCountsByIdChanged)

public:
    explicit NTRIPConnectionStats(QObject *parent = nullptr);

    static constexpr int kStaleMsecs = 5000;

    qulonglong bytesReceived() const { return _meter.totalBytes(); }
    uint messagesReceived() const { return _messages; }
    double dataRateBytesPerSec() const { return _meter.rate(); }
    double correctionAgeSec() const;
    bool dataStale() const { return _dataStale; }
    QVariantList messageCountsById() const;

    void reset();
    void start();
    void stop();
    void recordMessage(qint64 bytes, int messageId);

signals:
    void bytesReceivedChanged();
    void messagesReceivedChanged();
    void dataRateChanged();
    void correctionAgeChanged();
    void dataStaleChanged();
    void messageCountsByIdChanged();

private:
    void _onUpdateTimer();

    ByteRateMeter _meter;
    quint64 _notifiedBytes = 0;
    uint _messages = 0;
    uint _notifiedMessages = 0;
    bool _dataStale = false;
    bool _countsDirty = false;
    // OBKClock milliseconds of the last message; -1 before the first.
    qint64 _lastMessageMsecs = -1;
    OBKTimer *_updateTimer = nullptr;
    QHash<int, int> _counts;
};
