/*
 * Defines the transport's virtual destructor and its logging category.
 */
#include "NTRIPTransport.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(NTRIPTransportLog, "GPS.NTRIPTransport")

NTRIPTransport::~NTRIPTransport() = default;
