#pragma once

#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <vector>

// Milliseconds a timer has run, with its nanosecond resolution.
inline double msecs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The middle value of a run's rounds (0 for none): one slow round on a busy machine does not move it.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}
