#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringView>

// Minimal stand-in for the RTK base-station GPS, as auto-connect reaches it: the receiver is
// started on a serial port and stopped again. Records what it was asked to do.
class GPSRtk : public QObject
{
    Q_OBJECT

public:
    explicit GPSRtk(QObject *parent = nullptr);
    ~GPSRtk() override;

    // Starts the base-station receiver on the port (its system location); gpsType is the
    // board name from the USB board table and chooses the receiver's maker.
    void connectGPS(const QString &device, QStringView gpsType);
    void disconnectGPS();

    // Whether the receiver thread exists and runs.
    bool isReceiverRunning() const { return _running; }
    QString device() const { return _device; }
    QString gpsType() const { return _gpsType; }

private:
    bool _running = false;
    QString _device;
    QString _gpsType;
};
