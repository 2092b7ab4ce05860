#pragma once

// The events library's debug lines: printf-style, cut at 256 characters, logged at debug level in
// "MAVLink.LibEvents.LibEvents".
void obk_events_debug_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
