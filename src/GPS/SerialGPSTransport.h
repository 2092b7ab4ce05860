#pragma once

#include "GPSTransport.h"

#include <QtCore/QString>

#include <atomic>
#include <memory>

class QSerialPort;

// A receiver on a serial port, used from the provider thread only.
class SerialGPSTransport : public GPSTransport
{
public:
    SerialGPSTransport(const QString &portName, const std::atomic<bool> *stopFlag, int retryIntervalMs = 500);
    ~SerialGPSTransport() override;

    // Retries a port held by another program; fails at once on any other error.
    bool open();
    void close();
    // The port's error, as QSerialPort::SerialPortError.
    int portError() const;

    int read(uint8_t *buffer, int length, int timeoutMs) override;
    int write(const uint8_t *data, int length) override;
    bool setBaudrate(int baudrate) override;

    static constexpr int kOpenRetries = 60;

private:
    QString _portName;
    const std::atomic<bool> *_stopFlag;
    int _retryIntervalMs;
    std::unique_ptr<QSerialPort> _port;
};
