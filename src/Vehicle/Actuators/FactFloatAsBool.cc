/*
 * Presents the sign of a float fact as a switch: a float change sets the bool, and a bool change
 * rewrites the float with the matching sign. Both slots share _ignoreChange, which stops either
 * write from echoing back.
 */
#include "FactFloatAsBool.h"

#include "FactSystem/FactMetaData.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <cmath>

OBK_LOGGING_CATEGORY(FactFloatAsBoolLog, "Vehicle.Actuators.FactFloatAsBool")

FactFloatAsBool::FactFloatAsBool(QObject *parent, Fact *floatFact)
    : Fact(-1, QString(), FactMetaData::valueTypeBool, parent)
    , _floatFact(floatFact)
{
    setMetaData(new FactMetaData(FactMetaData::valueTypeBool, this));
    // Takes the starting state before the connects, so the float is not rewritten.
    onFloatFactChanged();
    (void)connect(this, &Fact::rawValueChanged, this, &FactFloatAsBool::onThisFactChanged);
    (void)connect(_floatFact, &Fact::rawValueChanged, this, &FactFloatAsBool::onFloatFactChanged);
}

void FactFloatAsBool::onFloatFactChanged()
{
    if (_ignoreChange) {
        return;
    }
    _ignoreChange = true;
    forceSetRawValue(_floatFact->rawValue().toFloat() > 0.0f);
    _ignoreChange = false;
}

void FactFloatAsBool::onThisFactChanged()
{
    if (_ignoreChange) {
        return;
    }
    _ignoreChange = true;
    // Dropping the old sign first makes the result depend on the switch alone: -0.05 becomes 0.05
    // when on and -0.05 again when off.
    const float magnitude = std::fabs(_floatFact->rawValue().toFloat());
    _floatFact->forceSetRawValue(rawValue().toBool() ? magnitude : -magnitude);
    _ignoreChange = false;
}
