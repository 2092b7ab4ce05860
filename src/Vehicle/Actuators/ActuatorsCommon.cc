/*
 * Helpers that turn a parameter description into a concrete parameter name and then into the fact
 * to show or edit.
 */
#include "ActuatorsCommon.h"

#include "FactBitset.h"
#include "FactFloatAsBool.h"
#include "Parameter.h"
#include "Vehicle/ParameterManager.h"

OBK_LOGGING_CATEGORY(ActuatorsCommonLog, "Vehicle.Actuators.Common")

namespace ActuatorsCommon {

QString parameterName(const Parameter &parameter, int index)
{
    // Works on a copy, because replace() changes the string in place. With index 3, "OUT${i}_FN"
    // becomes "OUT3_FN"; a name without the placeholder comes back unchanged.
    QString name = parameter.name;
    return name.replace(QStringLiteral("${i}"), QString::number(index));
}

Fact *bindFact(ParameterManager *manager, const Parameter &parameter, const QString &name, int index,
               QObject *adapterParent)
{
    if (!manager || !manager->parameterExists(-1, name)) {
        return nullptr;
    }
    Fact *fact = manager->getParameter(-1, name);
    switch (parameter.showAs) {
    case Parameter::ShowAs::Bitset:
        return new FactBitset(adapterParent, fact, index);
    case Parameter::ShowAs::TrueIfPositive:
        return new FactFloatAsBool(adapterParent, fact);
    case Parameter::ShowAs::Plain:
        break;
    }
    // Plain parameters yield the manager's own fact, whereas the adapters above are new objects on
    // each call.
    return fact;
}

} // namespace ActuatorsCommon
