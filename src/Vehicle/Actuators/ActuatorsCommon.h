#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

// Shared by the actuator model's helpers.
OBK_DECLARE_LOGGING_CATEGORY(ActuatorsCommonLog)
