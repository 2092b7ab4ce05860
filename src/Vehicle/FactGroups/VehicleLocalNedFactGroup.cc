/*
 * Common base for the two local NED groups: it registers six facts, and derived classes decode
 * their own message and pass the values to _setLocalNed.
 */
#include "VehicleLocalNedFactGroup.h"

#include <QtCore/QtMath>

VehicleLocalNedFactGroup::VehicleLocalNedFactGroup(const QString &metaDataFile, QObject *parent)
    : FactGroup(1000, metaDataFile, parent)
{
    for (Fact *fact : {&_xFact, &_yFact, &_zFact, &_vxFact, &_vyFact, &_vzFact}) {
        _addFact(fact, fact->name());
        // NaN until the first message, because 0 would read as a real position at the origin.
        fact->setRawValue(qQNaN());
    }
}

void VehicleLocalNedFactGroup::_setLocalNed(float x, float y, float z, float vx, float vy, float vz)
{
    _xFact.setRawValue(x);
    _yFact.setRawValue(y);
    _zFact.setRawValue(z);
    _vxFact.setRawValue(vx);
    _vyFact.setRawValue(vy);
    _vzFact.setRawValue(vz);
    _setTelemetryAvailable();
}
