/*
 * Drives a GPS receiver through a blocking QSerialPort. open() creates the port object, so it has
 * to come before read(), write() and setBaudrate(), which use it unchecked. The shared stop flag
 * ends the retries in open() and makes later reads and writes return -1.
 */
#include "SerialGPSTransport.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QThread>
#include <QtSerialPort/QSerialPort>

OBK_LOGGING_CATEGORY(SerialGPSTransportLog, "GPS.SerialGPSTransport")

SerialGPSTransport::SerialGPSTransport(const QString &portName, const std::atomic<bool> *stopFlag,
                                       int retryIntervalMs)
    : _portName(portName), _stopFlag(stopFlag), _retryIntervalMs(retryIntervalMs)
{
}

SerialGPSTransport::~SerialGPSTransport()
{
    close();
}

bool SerialGPSTransport::open()
{
    _port = std::make_unique<QSerialPort>();
    _port->setPortName(_portName);
    if (!_port->open(QIODevice::ReadWrite)) {
        int retries = 0;
        // Only a permission error is worth waiting for. With the default interval this goes on for
        // about 60 x 500 ms = 30 s.
        while (!_stopFlag->load() && _port->error() == QSerialPort::PermissionError && retries < kOpenRetries) {
            qCDebug(SerialGPSTransportLog) << "Cannot open device... retrying";
            QThread::msleep(static_cast<unsigned long>(_retryIntervalMs));
            ++retries;
            // Checked again after the sleep, so that a stop during the wait does not open the
            // port.
            if (_stopFlag->load()) {
                break;
            }
            if (_port->open(QIODevice::ReadWrite)) {
                _port->clearError();
                break;
            }
        }
        if (!_port->isOpen()) {
            qCWarning(SerialGPSTransportLog) << "GPS: Failed to open Serial Device" << _portName
                                             << _port->errorString();
            return false;
        }
    }
    // 9600 baud, 8N1 is just the starting point; setBaudrate() changes the speed later.
    _port->setBaudRate(9600);
    _port->setDataBits(QSerialPort::Data8);
    _port->setParity(QSerialPort::NoParity);
    _port->setStopBits(QSerialPort::OneStop);
    _port->setFlowControl(QSerialPort::NoFlowControl);
    return true;
}

void SerialGPSTransport::close()
{
    if (_port && _port->isOpen()) {
        _port->close();
    }
}

int SerialGPSTransport::portError() const
{
    return _port ? static_cast<int>(_port->error()) : static_cast<int>(QSerialPort::NotOpenError);
}

int SerialGPSTransport::read(uint8_t *buffer, int length, int timeoutMs)
{
    if (_stopFlag->load()) {
        return -1;
    }
    // Waits only when nothing is buffered. A timeout gives 0, a real port error -1, and otherwise
    // up to length bytes are returned, possibly fewer.
    if (_port->bytesAvailable() == 0 && !_port->waitForReadyRead(timeoutMs)) {
        if (_port->error() != QSerialPort::NoError && _port->error() != QSerialPort::TimeoutError) {
            return -1;
        }
        return 0;
    }
    return static_cast<int>(_port->read(reinterpret_cast<char *>(buffer), length));
}

int SerialGPSTransport::write(const uint8_t *data, int length)
{
    if (_stopFlag->load()) {
        return -1;
    }
    int written = 0;
    while (written < length) {
        const qint64 count = _port->write(reinterpret_cast<const char *>(data) + written, length - written);
        // Each pass may wait up to 500 ms. A failure gives -1 even if part of the data has already
        // gone out.
        if (count < 0 || !_port->waitForBytesWritten(500)) {
            return -1;
        }
        written += static_cast<int>(count);
    }
    return length;
}

bool SerialGPSTransport::setBaudrate(int baudrate)
{
    return _port->setBaudRate(baudrate);
}
