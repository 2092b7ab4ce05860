#pragma once

#include "Driver/GPSDriverRecords.h"
#include "GPSProviderTypes.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QThread>

#include <atomic>
#include <memory>

Q_DECLARE_METATYPE(sensor_gps_s)
Q_DECLARE_METATYPE(satellite_info_s)

// One thread per receiver connection: owns the port, configures the receiver as a base station
// and reports what it produces. The stop flag is shared with the owner and outlives both.
class GPSProvider : public QThread
{
    Q_OBJECT

public:
    GPSProvider(const QString &device, GPSType type, const GPSReceiverConfig &config,
                std::shared_ptr<std::atomic<bool>> stopFlag, QObject *parent = nullptr);
    ~GPSProvider() override;

    // Time between open retries and between configuration attempts.
    void setRetryIntervalMs(int intervalMs) { _retryIntervalMs = intervalMs; }
    const std::atomic<bool> &stopFlag() const { return *_stopFlag; }
    QString device() const { return _device; }
    GPSType type() const { return _type; }

signals:
    void satelliteInfoUpdate(const satellite_info_s &message);
    void sensorGpsUpdate(const sensor_gps_s &message);
    void RTCMDataUpdate(const QByteArray &message);
    void surveyInStatus(const GPSSurveyInStatus &status);
    void connectionError(GPSConnectionError error);

protected:
    void run() override;

private:
    QString _device;
    GPSType _type;
    GPSReceiverConfig _config;
    std::shared_ptr<std::atomic<bool>> _stopFlag;
    int _retryIntervalMs = 500;
};
