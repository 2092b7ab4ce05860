#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

// The sensor wrappers and their filters share one category, defined beside the pressure wrapper.
OBK_DECLARE_LOGGING_CATEGORY(OBKSensorsLog)
