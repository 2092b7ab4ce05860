#pragma once

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"

// Position and velocity in the local NED frame; the vehicle's estimate and its setpoint
// share the facts and differ in the message they come from.
class VehicleLocalNedFactGroup : public FactGroup
{
    Q_OBJECT
    Q_PROPERTY(Fact *x READ x CONSTANT)
    Q_PROPERTY(Fact *y READ y CONSTANT)
    Q_PROPERTY(Fact *z READ z CONSTANT)
    Q_PROPERTY(Fact *vx READ vx CONSTANT)
    Q_PROPERTY(Fact *vy READ vy CONSTANT)
    Q_PROPERTY(Fact *vz READ vz CONSTANT)

public:
    Fact *x() { return &_xFact; }
    Fact *y() { return &_yFact; }
    Fact *z() { return &_zFact; }
    Fact *vx() { return &_vxFact; }
    Fact *vy() { return &_vyFact; }
    Fact *vz() { return &_vzFact; }

protected:
    VehicleLocalNedFactGroup(const QString &metaDataFile, QObject *parent);

    void _setLocalNed(float x, float y, float z, float vx, float vy, float vz);

private:
    Fact _xFact{0, QStringLiteral("x"), FactMetaData::valueTypeDouble};
    Fact _yFact{0, QStringLiteral("y"), FactMetaData::valueTypeDouble};
    Fact _zFact{0, QStringLiteral("z"), FactMetaData::valueTypeDouble};
    Fact _vxFact{0, QStringLiteral("vx"), FactMetaData::valueTypeDouble};
    Fact _vyFact{0, QStringLiteral("vy"), FactMetaData::valueTypeDouble};
    Fact _vzFact{0, QStringLiteral("vz"), FactMetaData::valueTypeDouble};
};
