/*
 * Offers the wind as direction and speeds, whichever of the accepted messages delivered it.
 */
#pragma once

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"

// Wind at the vehicle: direction the air moves toward, horizontal and vertical speed.
class VehicleWindFactGroup : public FactGroup
{
    Q_OBJECT
    Q_PROPERTY(Fact *direction READ direction CONSTANT)
    Q_PROPERTY(Fact *speed READ speed CONSTANT)
    Q_PROPERTY(Fact *verticalSpeed READ verticalSpeed CONSTANT)

public:
    explicit VehicleWindFactGroup(QObject *parent = nullptr);

    Fact *direction() { return &_directionFact; }
    Fact *speed() { return &_speedFact; }
    // Not every wind message carries this value, so it can be NaN, or older than the other two
    // facts.
    Fact *verticalSpeed() { return &_verticalSpeedFact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;

private:
    // Stored in degrees, with negative angles already turned into their positive equivalent.
    Fact _directionFact{0, QStringLiteral("direction"), FactMetaData::valueTypeDouble};
    Fact _speedFact{0, QStringLiteral("speed"), FactMetaData::valueTypeDouble};
    Fact _verticalSpeedFact{0, QStringLiteral("verticalSpeed"), FactMetaData::valueTypeDouble};
};
