#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QString>

class Fact;
class ParameterManager;
class QObject;
struct Parameter;

// Shared by the actuator model's helpers.
OBK_DECLARE_LOGGING_CATEGORY(ActuatorsCommonLog)

namespace ActuatorsCommon {

// The parameter's name with every "${i}" replaced by index (the item's index plus the index offset).
QString parameterName(const Parameter &parameter, int index);

// The fact of the named parameter in the default component, wrapped in the adapter its show-as asks
// for (parented to adapterParent, bit = index); null when the vehicle lacks it.
Fact *bindFact(ParameterManager *manager, const Parameter &parameter, const QString &name, int index,
               QObject *adapterParent);

} // namespace ActuatorsCommon
