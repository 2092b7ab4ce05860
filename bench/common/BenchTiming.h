#pragma once

#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QTimer>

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

// A run's frame intervals: the middle one and the 95th percentile.
struct Stats
{
    double median = 0;
    double p95 = 0;
};

inline Stats stats(QList<double> frames)
{
    if (frames.isEmpty()) {
        return {};
    }
    std::sort(frames.begin(), frames.end());
    return {frames.at(frames.size() / 2), frames.at(std::min<qsizetype>(frames.size() - 1, qsizetype(frames.size() * 0.95)))};
}

// Runs the event loop, sleeping while there is nothing to do, until `done` or `msecs` passed;
// `done` is asked every `pollMs`.
template <typename Done>
void runEventLoop(int msecs, Done done, int pollMs = 10)
{
    QEventLoop loop;
    QTimer poll;
    QDeadlineTimer deadline(msecs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired()) {
            loop.quit();
        }
    });
    poll.start(pollMs);
    loop.exec();
}
