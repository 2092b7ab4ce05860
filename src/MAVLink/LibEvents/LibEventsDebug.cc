/*
 * Passes the library's printf-style debug lines to Qt logging, skipping the formatting while the
 * category is off and trimming the line break that callers append.
 */
#include "LibEventsDebug.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <cstdarg>
#include <cstdio>

OBK_LOGGING_CATEGORY(LibEventsLog, "MAVLink.LibEvents.LibEvents")

void obk_events_debug_printf(const char *format, ...)
{
    if (!LibEventsLog().isDebugEnabled()) {
        return;
    }
    char buffer[256];
    va_list args;
    va_start(args, format);
    (void) vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    qCDebug(LibEventsLog).noquote() << QString::fromUtf8(buffer).trimmed();
}
