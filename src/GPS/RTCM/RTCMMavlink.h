#pragma once

#include "ByteRateMeter.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QObject>

typedef struct __mavlink_message mavlink_message_t;

// The one way RTK corrections reach the vehicles: every chunk is cut into GPS_RTCM_DATA
// messages and sent to each vehicle on its primary link.
class RTCMMavlink : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qulonglong totalBytesSent READ totalBytesSent NOTIFY bandwidthChanged)
    Q_PROPERTY(double bandwidthKBps READ bandwidthKBps NOTIFY bandwidthChanged)

public:
    explicit RTCMMavlink(QObject *parent = nullptr);
    ~RTCMMavlink() override;

    qulonglong totalBytesSent() const { return _meter.totalBytes(); }
    double bandwidthKBps() const { return _meter.rate() / 1024.0; }

    static constexpr int kFragmentSize = 180;
    // The fragment id has two bits: four fragments at most share one sequence id.
    static constexpr int kMaxGroupSize = 4 * kFragmentSize;

    // Where a chunk is cut into groups that go out under their own sequence ids: at RTCM frame
    // ends where it can be, never more than kMaxGroupSize bytes a group. Each entry is a size.
    static QList<int> groupSizes(QByteArrayView data);

public slots:
    void RTCMDataUpdate(QByteArrayView data);

signals:
    void bandwidthChanged();

private:
    void _sendGroup(QByteArrayView data);
    void _sendMessageToVehicles(uint8_t flags, QByteArrayView data);

    uint8_t _sequence = 0;
    ByteRateMeter _meter;
};
