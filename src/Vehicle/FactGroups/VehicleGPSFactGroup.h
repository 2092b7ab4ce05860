/*
 * Holds what one satellite receiver reports as facts that the interface reaches through
 * properties. Messages enter at handleMessage. RawFix gives the two raw position messages a common
 * form, so one routine, _handleRawFix, can serve both, while integrity data has a handler and a
 * signal of its own. The facts are members of the group, so they live as long as it does and keep
 * their last value between messages.
 */
#pragma once

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"

// Position, precision and integrity reported by one satellite receiver; "gps" takes receiver 0.
class VehicleGPSFactGroup : public FactGroup
{
    Q_OBJECT
    Q_PROPERTY(Fact *lat READ lat CONSTANT)
    Q_PROPERTY(Fact *lon READ lon CONSTANT)
    Q_PROPERTY(Fact *mgrs READ mgrs CONSTANT)
    Q_PROPERTY(Fact *hdop READ hdop CONSTANT)
    Q_PROPERTY(Fact *vdop READ vdop CONSTANT)
    Q_PROPERTY(Fact *courseOverGround READ courseOverGround CONSTANT)
    Q_PROPERTY(Fact *yaw READ yaw CONSTANT)
    Q_PROPERTY(Fact *count READ count CONSTANT)
    Q_PROPERTY(Fact *lock READ lock CONSTANT)
    Q_PROPERTY(Fact *systemErrors READ systemErrors CONSTANT)
    Q_PROPERTY(Fact *spoofingState READ spoofingState CONSTANT)
    Q_PROPERTY(Fact *jammingState READ jammingState CONSTANT)
    Q_PROPERTY(Fact *authenticationState READ authenticationState CONSTANT)
    Q_PROPERTY(Fact *correctionsQuality READ correctionsQuality CONSTANT)
    Q_PROPERTY(Fact *systemQuality READ systemQuality CONSTANT)
    Q_PROPERTY(Fact *gnssSignalQuality READ gnssSignalQuality CONSTANT)
    Q_PROPERTY(Fact *postProcessingQuality READ postProcessingQuality CONSTANT)

public:
    explicit VehicleGPSFactGroup(QObject *parent = nullptr);

    // The accessors return addresses of members, so a pointer is never null and stays the same for
    // the life of the group. That is what allows CONSTANT on the properties: a new reading changes
    // the value inside the fact, not the pointer. Callers must not delete it.
    Fact *lat() { return &_latFact; }
    Fact *lon() { return &_lonFact; }
    Fact *mgrs() { return &_mgrsFact; }
    Fact *hdop() { return &_hdopFact; }
    Fact *vdop() { return &_vdopFact; }
    Fact *courseOverGround() { return &_courseOverGroundFact; }
    Fact *yaw() { return &_yawFact; }
    Fact *count() { return &_countFact; }
    Fact *lock() { return &_lockFact; }
    Fact *systemErrors() { return &_systemErrorsFact; }
    Fact *spoofingState() { return &_spoofingStateFact; }
    Fact *jammingState() { return &_jammingStateFact; }
    Fact *authenticationState() { return &_authenticationStateFact; }
    Fact *correctionsQuality() { return &_correctionsQualityFact; }
    Fact *systemQuality() { return &_systemQualityFact; }
    Fact *gnssSignalQuality() { return &_gnssSignalQualityFact; }
    Fact *postProcessingQuality() { return &_postProcessingQualityFact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;

signals:
    // Carries no data, so a listener has to read the values from the facts.
    void gnssIntegrityReceived();

protected:
    // Fields shared by GPS_RAW_INT and GPS2_RAW.
    struct RawFix {
        // Degrees times 1e7, as in the message: 473977420 stands for 47.397742 degrees. A float
        // cannot hold that many digits, hence the double type of the lat and lon facts.
        int32_t lat;
        int32_t lon;
        // Dilution of precision times 100, with 65535 for unknown: 121 stands for 1.21.
        uint16_t eph;
        uint16_t epv;
        // Hundredths of a degree, with 65535 for unknown: 9000 is due east.
        uint16_t cog;
        // Also hundredths of a degree, but 0 means that no yaw is available, so north arrives as
        // 36000.
        uint16_t yaw;
        uint8_t fixType;
        uint8_t satellitesVisible;
    };
    void _handleRawFix(const RawFix &fix);
    void _handleGnssIntegrity(const mavlink_message_t &message);
    // Takes latitude and longitude in the integer form of RawFix; altitude is not part of that
    // struct and must be supplied by the caller.
    void _setPosition(int32_t lat, int32_t lon, double altitude);

    // Protected, so that a derived group can stand for another receiver and still inherit the
    // facts and handlers.
    uint8_t _receiverIndex = 0;

    Fact _latFact{0, QStringLiteral("lat"), FactMetaData::valueTypeDouble};
    Fact _lonFact{0, QStringLiteral("lon"), FactMetaData::valueTypeDouble};
    // The only text fact here, since a grid reference mixes letters and digits.
    Fact _mgrsFact{0, QStringLiteral("mgrs"), FactMetaData::valueTypeString};
    Fact _hdopFact{0, QStringLiteral("hdop"), FactMetaData::valueTypeDouble};
    Fact _vdopFact{0, QStringLiteral("vdop"), FactMetaData::valueTypeDouble};
    Fact _courseOverGroundFact{0, QStringLiteral("courseOverGround"), FactMetaData::valueTypeDouble};
    Fact _yawFact{0, QStringLiteral("yaw"), FactMetaData::valueTypeDouble};
    Fact _countFact{0, QStringLiteral("count"), FactMetaData::valueTypeUint32};
    Fact _lockFact{0, QStringLiteral("lock"), FactMetaData::valueTypeUint32};
    Fact _systemErrorsFact{0, QStringLiteral("systemErrors"), FactMetaData::valueTypeUint32};
    Fact _spoofingStateFact{0, QStringLiteral("spoofingState"), FactMetaData::valueTypeUint8};
    Fact _jammingStateFact{0, QStringLiteral("jammingState"), FactMetaData::valueTypeUint8};
    Fact _authenticationStateFact{0, QStringLiteral("authenticationState"), FactMetaData::valueTypeUint8};
    Fact _correctionsQualityFact{0, QStringLiteral("correctionsQuality"), FactMetaData::valueTypeUint8};
    Fact _systemQualityFact{0, QStringLiteral("systemQuality"), FactMetaData::valueTypeUint8};
    Fact _gnssSignalQualityFact{0, QStringLiteral("gnssSignalQuality"), FactMetaData::valueTypeUint8};
    Fact _postProcessingQualityFact{0, QStringLiteral("postProcessingQuality"), FactMetaData::valueTypeUint8};
};
