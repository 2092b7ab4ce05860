#include "StateMachineClock.h"

#include <chrono>

StateMachineClock::StateMachineClock(Source source)
    : _source(std::move(source))
{
}

qint64 StateMachineClock::steadyMsecs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void StateMachineClock::setSource(Source source)
{
    _source = std::move(source);
    invalidate();
}

qint64 StateMachineClock::now() const
{
    return _source ? _source() : steadyMsecs();
}

void StateMachineClock::start()
{
    _start = now();
    _valid = true;
}

void StateMachineClock::invalidate()
{
    _valid = false;
    _start = 0;
}

qint64 StateMachineClock::elapsed() const
{
    return _valid ? now() - _start : 0;
}
