#pragma once

#include <QtCore/QtGlobal>

#include <functional>

// Elapsed-time measurement for the state-machine diagnostics and the states
// that reason about time. The time source is injectable so tests can drive
// durations exactly instead of waiting for them.
class StateMachineClock
{
public:
    // Milliseconds on a monotonic scale; only differences matter.
    using Source = std::function<qint64()>;

    explicit StateMachineClock(Source source = {});

    static qint64 steadyMsecs();

    void setSource(Source source);
    qint64 now() const;

    void start();
    void invalidate();
    bool isValid() const { return _valid; }
    // 0 while the clock has not been started.
    qint64 elapsed() const;

private:
    Source _source;
    qint64 _start = 0;
    bool _valid = false;
};
