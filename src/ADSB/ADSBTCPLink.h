#pragma once

#include "ADSBVehicleInfo.h"

#include <QtCore/QObject>

class QTcpSocket;

// Reads an SBS-1 text feed of ADS-B reports over TCP, on a thread of its own. It never
// reconnects by itself.
class ADSBTCPLink : public QObject
{
    Q_OBJECT

public:
    ADSBTCPLink(const QString &hostAddress, quint16 port);

    // False when there is no host to connect to.
    bool init();

    // One SBS-1 line as a record; false when the line carries nothing to apply.
    static bool parseLine(const QString &line, ADSB::VehicleInfo_t *info);

    // Longer lines are not SBS-1: bounded so a peer that never sends a line end cannot grow the buffer.
    static constexpr qint64 kMaxLineBytes = 1024;

signals:
    void adsbVehicleUpdate(const ADSB::VehicleInfo_t &vehicleInfo);
    void errorOccurred(const QString &errorMsg, bool stopped = false);

private slots:
    void _readBytes();

private:
    void _parseLine(const QString &line);

    QString _hostAddress;
    quint16 _port = 0;
    QTcpSocket *_socket = nullptr;
};
