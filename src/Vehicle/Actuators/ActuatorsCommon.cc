#include "ActuatorsCommon.h"

OBK_LOGGING_CATEGORY(ActuatorsCommonLog, "Vehicle.Actuators.Common")
