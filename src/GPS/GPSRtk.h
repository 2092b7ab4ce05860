#pragma once

#include "GPSProvider.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <atomic>
#include <memory>

class GPSRTKFactGroup;

// The RTK base station: a receiver on a serial port, run on its own thread, whose corrections
// go to every vehicle and whose progress shows in its fact group.
class GPSRtk : public QObject
{
    Q_OBJECT

public:
    explicit GPSRtk(QObject *parent = nullptr);
    ~GPSRtk() override;

    // device: the port's system location; boardName (from the USB board table) chooses the driver.
    void connectGPS(const QString &device, QStringView boardName);
    void disconnectGPS();
    bool providerRunning() const;

    GPSRTKFactGroup *gpsRtkFactGroup() const { return _factGroup; }
    GPSProvider *provider() const { return _provider; }

    // Driver and manufacturer id for a board name.
    static std::pair<GPSType, int> typeForBoardName(QStringView boardName);

    // Time between open and configuration retries of the next receivers (tests shorten it).
    void setRetryIntervalMs(int intervalMs) { _retryIntervalMs = intervalMs; }

private slots:
    void _satelliteInfoUpdate(const satellite_info_s &message);
    void _sensorGpsUpdate(const sensor_gps_s &message);
    void _onGPSConnect();
    void _onGPSDisconnect();
    void _onGPSConnectionError(GPSConnectionError error);
    void _onGPSSurveyInStatus(const GPSSurveyInStatus &status);

private:
    bool _fromOldProvider() const;

    QPointer<GPSProvider> _provider;
    // A provider that outlived the stop wait: the next one starts only once it has ended, so two
    // threads never share the port.
    QPointer<GPSProvider> _lingering;
    GPSRTKFactGroup *_factGroup = nullptr;
    // One flag per provider: a provider that outlives the stop wait keeps its own, set.
    std::shared_ptr<std::atomic<bool>> _stopFlag;
    int _retryIntervalMs = 500;
};
