/*
 * Swaps the current clock on construction and reinstalls the replaced one on destruction, so
 * nested scopes must end in reverse order.
 */
#include "OBKClockScope.h"

#include "Utilities/Time/OBKClock.h"

OBKClockScope::OBKClockScope(OBKClock *clock)
    : _previous(OBKClock::install(clock))
{
}

OBKClockScope::~OBKClockScope()
{
    (void)OBKClock::install(_previous);
}
