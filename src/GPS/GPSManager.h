#pragma once

#include <QtCore/QObject>

class GPSRtk;

// Minimal stand-in for the process-wide GPS manager: it owns the RTK base-station GPS.
class GPSManager : public QObject
{
    Q_OBJECT

public:
    static GPSManager *instance();

    GPSRtk *gpsRtk() const { return _gpsRtk; }

private:
    explicit GPSManager(QObject *parent);

    GPSRtk *_gpsRtk = nullptr;
};
