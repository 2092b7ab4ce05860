/*
 * Stores the pointer to its maker but passes no QObject parent, so parent-child deletion never
 * applies.
 */
#include "OBKFlyViewOptions.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(OBKFlyViewOptionsLog, "API.OBKFlyViewOptions")

OBKFlyViewOptions::OBKFlyViewOptions(OBKOptions *options)
    : QObject(nullptr)
    , _options(options)
{
}

OBKFlyViewOptions::~OBKFlyViewOptions() = default;
