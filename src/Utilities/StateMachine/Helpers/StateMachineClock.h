#pragma once

#include <QtCore/QtGlobal>

// Elapsed-time measurement for the state-machine diagnostics and the states
// that reason about time, read from the program's clock (OBKClock), so tests
// drive durations with a manual clock instead of waiting for them.
class StateMachineClock
{
public:
    static qint64 now();

    void start();
    void invalidate();
    bool isValid() const { return _valid; }
    // 0 while the clock has not been started.
    qint64 elapsed() const;

private:
    qint64 _start = 0;
    bool _valid = false;
};
