#pragma once

#include "Comms/LinkWorker.h"

#include <QtSerialPort/QSerialPort>

class QTimer;
class SerialConfiguration;

// Owns a serial link's port on the link's own thread: refuses a board in its bootloader,
// applies the line settings after opening, and closes the port when its USB device goes away.
class SerialWorker : public LinkWorker
{
    Q_OBJECT

public:
    explicit SerialWorker(const SerialConfiguration *config, QObject *parent = nullptr);
    ~SerialWorker() override;

    bool isConnected() const override;

    static constexpr int availabilityPollMs = 1000;

public slots:
    void setup() override;
    void connectLink() override;
    void disconnectLink() override;
    void writeData(const QByteArray &data) override;

private slots:
    void _onPortConnected();
    void _onPortDisconnected();
    void _onPortReadyRead();
    void _onPortBytesWritten(qint64 bytes);
    void _onPortErrorOccurred(QSerialPort::SerialPortError portError);
    void _checkPortAvailability();

private:
    bool _portIsListed() const;

    const SerialConfiguration *_config = nullptr;
    QSerialPort *_port = nullptr;
    QTimer *_availabilityTimer = nullptr;
    bool _errorEmitted = false;
    bool _applyingLineSettings = false;
    // The open port has been seen in the system's port list. Only a port that was listed is
    // closed when it leaves the list: pseudo-terminals and other unlisted ports never are.
    bool _portSeenListed = false;
};
