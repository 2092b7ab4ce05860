#pragma once

#include "RTCMFrameParser.h"

#include <QtCore/QObject>
#include <QtNetwork/QHostAddress>

class QUdpSocket;

// RTCM 3 corrections arriving on a UDP port, checked frame by frame (or passed raw) and
// handed on for the vehicles. Corrections steer the vehicles, so only one sender is heard
// unless the allowed sender is left empty.
class RTCMUdpInput : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(ushort port READ port NOTIFY portChanged)

public:
    explicit RTCMUdpInput(quint16 port, QObject *parent = nullptr);
    ~RTCMUdpInput() override;

    bool running() const { return _running; }
    ushort port() const { return _port; }
    // The port actually bound (the system's choice for port 0); 0 when not listening.
    quint16 localPort() const;
    quint64 validFramesTotal() const { return _validTotal; }
    quint64 invalidFramesTotal() const { return _invalidTotal; }
    quint64 foreignDatagramsTotal() const { return _foreignTotal; }

    bool start();
    void stop();
    void setPort(quint16 port);
    void setValidate(bool validate) { _validate = validate; }
    // An address, or empty for any sender.
    void setAllowedSender(const QString &address);

signals:
    void runningChanged();
    void portChanged();
    void rtcmDataReceived(const QByteArray &data);

private slots:
    void _readDatagrams();

private:
    bool _senderAllowed(const QHostAddress &sender) const;
    void _closeSocket();

    QUdpSocket *_socket = nullptr;
    quint16 _port = 0;
    bool _running = false;
    bool _validate = false;
    bool _anySender = false;
    QHostAddress _allowedSender{QHostAddress::LocalHost};
    QHostAddress _lastRefused;
    RTCMFrameParser _parser;
    quint64 _validTotal = 0;
    quint64 _invalidTotal = 0;
    quint64 _foreignTotal = 0;
};
