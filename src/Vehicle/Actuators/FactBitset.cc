/*
 * Mirrors one bit of an integer fact as a bool fact and writes switch changes back into that bit,
 * leaving the other bits alone. Each slot raises _ignoreChange while it writes, so the signal this
 * sets off does not come back through the other slot.
 */
#include "FactBitset.h"

#include "FactSystem/FactMetaData.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(FactBitsetLog, "Vehicle.Actuators.FactBitset")

FactBitset::FactBitset(QObject *parent, Fact *integerFact, int offset)
    : Fact(-1, QString(), FactMetaData::valueTypeBool, parent)
    , _integerFact(integerFact)
    , _offset(offset)
{
    setMetaData(new FactMetaData(FactMetaData::valueTypeBool, this));
    forceSetRawValue(false);
    // Runs before the connects, so taking over the current bit writes nothing back to the integer.
    onIntegerFactChanged();
    (void)connect(this, &Fact::rawValueChanged, this, &FactBitset::onThisFactChanged);
    (void)connect(_integerFact, &Fact::rawValueChanged, this, &FactBitset::onIntegerFactChanged);
}

void FactBitset::onIntegerFactChanged()
{
    if (_ignoreChange) {
        return;
    }
    _ignoreChange = true;
    const int value = _integerFact->rawValue().toInt();
    setRawValue(((value >> (_offset & 31)) & 1) != 0);
    _ignoreChange = false;
}

void FactBitset::onThisFactChanged()
{
    if (_ignoreChange) {
        return;
    }
    _ignoreChange = true;
    const int value = _integerFact->rawValue().toInt();
    // Unsigned, so that bit 31 shifts without signed overflow. With offset 1 and value 5,
    // switching on gives 5 | 2 = 7.
    const int mask = int(1u << (_offset & 31));
    _integerFact->forceSetRawValue(rawValue().toBool() ? (value | mask) : (value & ~mask));
    _ignoreChange = false;
}
