#pragma once

#include "ADSBVehicleInfo.h"

#include <QtCore/QHash>
#include <QtCore/QObject>

class ADSBTCPLink;
class ADSBVehicle;
class ADSBVehicleManagerSettings;
class OBKTimer;
class QmlObjectListModel;
class QThread;
typedef struct __mavlink_message mavlink_message_t;

// Nearby aircraft from an SBS-1 server and from the vehicles' ADSB_VEHICLE messages, one entry
// per ICAO address, removed two minutes after their last report.
class ADSBVehicleManager : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")
    Q_PROPERTY(QmlObjectListModel *adsbVehicles READ adsbVehicles CONSTANT)

public:
    static ADSBVehicleManager *instance();
    ~ADSBVehicleManager() override;

    static constexpr qint64 kExpiryMsecs = 120000;
    // More aircraft than any receiver hears at once: past it a sender of made-up addresses would
    // make the map draw each of them. Newcomers wait until others expire.
    static constexpr int kMaxAircraft = 1000;
    static constexpr int kCleanupMsecs = 1000;
    static constexpr int kMaxTslcSecs = 15;

    QmlObjectListModel *adsbVehicles() const { return _vehicles; }

    void mavlinkMessageReceived(const mavlink_message_t &message);
    // The callsign field's characters up to its first NUL, without padding and without bytes no
    // callsign has (which the map drew as boxes).
    static QString callsignFromField(const char *field, int size);

public slots:
    void adsbVehicleUpdate(const ADSB::VehicleInfo_t &vehicleInfo);

private slots:
    void _cleanupStaleVehicles();
    void _linkError(const QString &errorMsg, bool stopped = false);

private:
    ADSBVehicleManager(ADSBVehicleManagerSettings *settings, QObject *parent);

    void _start(const QString &hostAddress, quint16 port);
    void _stop();
    void _startFromSettings();

    ADSBVehicleManagerSettings *_settings = nullptr;
    OBKTimer *_cleanupTimer = nullptr;
    QmlObjectListModel *_vehicles = nullptr;
    QHash<quint32, ADSBVehicle *> _byIcao;
    // Newcomers left out since the list was last below its bound.
    int _leftOut = 0;
    ADSBTCPLink *_link = nullptr;
    QThread *_thread = nullptr;
};
