/*
 * Shows how well the vehicle's estimator is doing, as variances and as yes-or-no states taken from
 * the flag word of one message. handleMessage() rewrites all facts on each report, so variances
 * and flags belong together. Readers get at them by accessor or by QML property, both of which
 * return a pointer to a member. The group does not judge the numbers: it applies no threshold and
 * derives no overall state.
 */
#pragma once

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"

// Estimator variances and health flags.
class VehicleEKFStatusFactGroup : public FactGroup
{
    Q_OBJECT
    Q_PROPERTY(Fact *velocityVariance READ velocityVariance CONSTANT)
    Q_PROPERTY(Fact *posHorizVariance READ posHorizVariance CONSTANT)
    Q_PROPERTY(Fact *posVertVariance READ posVertVariance CONSTANT)
    Q_PROPERTY(Fact *compassVariance READ compassVariance CONSTANT)
    Q_PROPERTY(Fact *terrainAltVariance READ terrainAltVariance CONSTANT)
    Q_PROPERTY(Fact *attitude READ attitude CONSTANT)
    Q_PROPERTY(Fact *velocityHoriz READ velocityHoriz CONSTANT)
    Q_PROPERTY(Fact *velocityVert READ velocityVert CONSTANT)
    Q_PROPERTY(Fact *posHorizRel READ posHorizRel CONSTANT)
    Q_PROPERTY(Fact *posHorizAbs READ posHorizAbs CONSTANT)
    Q_PROPERTY(Fact *posVertAbs READ posVertAbs CONSTANT)
    Q_PROPERTY(Fact *posVertAgl READ posVertAgl CONSTANT)
    Q_PROPERTY(Fact *constPosMode READ constPosMode CONSTANT)
    Q_PROPERTY(Fact *predPosHorizRel READ predPosHorizRel CONSTANT)
    Q_PROPERTY(Fact *predPosHorizAbs READ predPosHorizAbs CONSTANT)
    Q_PROPERTY(Fact *gpsGlitching READ gpsGlitching CONSTANT)
    Q_PROPERTY(Fact *uninitialized READ uninitialized CONSTANT)

public:
    explicit VehicleEKFStatusFactGroup(QObject *parent = nullptr);

    // The pointer stays valid as long as the group lives; the group owns the fact.
    Fact *velocityVariance() { return &_velocityVarianceFact; }
    Fact *posHorizVariance() { return &_posHorizVarianceFact; }
    Fact *posVertVariance() { return &_posVertVarianceFact; }
    Fact *compassVariance() { return &_compassVarianceFact; }
    Fact *terrainAltVariance() { return &_terrainAltVarianceFact; }
    Fact *attitude() { return &_attitudeFact; }
    Fact *velocityHoriz() { return &_velocityHorizFact; }
    Fact *velocityVert() { return &_velocityVertFact; }
    Fact *posHorizRel() { return &_posHorizRelFact; }
    Fact *posHorizAbs() { return &_posHorizAbsFact; }
    Fact *posVertAbs() { return &_posVertAbsFact; }
    Fact *posVertAgl() { return &_posVertAglFact; }
    Fact *constPosMode() { return &_constPosModeFact; }
    Fact *predPosHorizRel() { return &_predPosHorizRelFact; }
    Fact *predPosHorizAbs() { return &_predPosHorizAbsFact; }
    Fact *gpsGlitching() { return &_gpsGlitchingFact; }
    Fact *uninitialized() { return &_uninitializedFact; }

    // Takes EKF_STATUS_REPORT, which is not in MAVLink's common message set, so the MAVLink
    // headers in use must include a dialect that defines it.
    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;

private:
    Fact _velocityVarianceFact{0, QStringLiteral("velocityVariance"), FactMetaData::valueTypeFloat};
    Fact _posHorizVarianceFact{0, QStringLiteral("posHorizVariance"), FactMetaData::valueTypeFloat};
    Fact _posVertVarianceFact{0, QStringLiteral("posVertVariance"), FactMetaData::valueTypeFloat};
    Fact _compassVarianceFact{0, QStringLiteral("compassVariance"), FactMetaData::valueTypeFloat};
    Fact _terrainAltVarianceFact{0, QStringLiteral("terrainAltVariance"), FactMetaData::valueTypeFloat};
    // From here on each fact mirrors one bit of the flag word; the bit numbers stand in
    // handleMessage().
    Fact _attitudeFact{0, QStringLiteral("attitude"), FactMetaData::valueTypeBool};
    Fact _velocityHorizFact{0, QStringLiteral("velocityHoriz"), FactMetaData::valueTypeBool};
    Fact _velocityVertFact{0, QStringLiteral("velocityVert"), FactMetaData::valueTypeBool};
    Fact _posHorizRelFact{0, QStringLiteral("posHorizRel"), FactMetaData::valueTypeBool};
    Fact _posHorizAbsFact{0, QStringLiteral("posHorizAbs"), FactMetaData::valueTypeBool};
    Fact _posVertAbsFact{0, QStringLiteral("posVertAbs"), FactMetaData::valueTypeBool};
    // About height above ground, where posVertAbs is about absolute height.
    Fact _posVertAglFact{0, QStringLiteral("posVertAgl"), FactMetaData::valueTypeBool};
    // True is not good news here: the estimator holds a constant position because it does not know
    // the real one.
    Fact _constPosModeFact{0, QStringLiteral("constPosMode"), FactMetaData::valueTypeBool};
    Fact _predPosHorizRelFact{0, QStringLiteral("predPosHorizRel"), FactMetaData::valueTypeBool};
    Fact _predPosHorizAbsFact{0, QStringLiteral("predPosHorizAbs"), FactMetaData::valueTypeBool};
    // True means trouble, as with uninitialized below, so a display must not treat all flags
    // alike.
    Fact _gpsGlitchingFact{0, QStringLiteral("gpsGlitching"), FactMetaData::valueTypeBool};
    Fact _uninitializedFact{0, QStringLiteral("uninitialized"), FactMetaData::valueTypeBool};
};
