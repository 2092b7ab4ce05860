#pragma once

// Frames of a shown Qt Quick window, stepped one at a time: settle before timing, and the
// intervals between swapped frames while something moves before each.

#include "BenchTiming.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QList>
#include <QtQuick/QQuickWindow>

#include <functional>

namespace FrameSteps {

// Waits for a swapped frame, then `quietMs` more for what it set off.
inline void settle(QQuickWindow *window, int quietMs)
{
    bool swapped = false;
    // The render thread's signal comes queued: a call still queued when this returns goes with
    // `receiver`, instead of writing into a stack frame that is gone.
    QObject receiver;
    QObject::connect(window, &QQuickWindow::frameSwapped, &receiver, [&swapped] { swapped = true; });
    window->requestUpdate();
    runEventLoop(60000, [&] { return swapped; });
    runEventLoop(quietMs, [] { return false; });
}

// Calls `step` with the frame's number (from 1) before each of `frames` frames; the intervals
// between swapped frames, in milliseconds.
inline QList<double> stepFrames(QQuickWindow *window, int frames, const std::function<void(int)> &step)
{
    QList<double> intervals;
    QElapsedTimer clock;
    int frame = 0;
    qint64 last = -1;
    QEventLoop loop;
    const QMetaObject::Connection connection = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0) {
            intervals.append((now - last) / 1e6);
        }
        last = now;
        if (++frame > frames) {
            loop.quit();
            return;
        }
        step(frame);
        window->requestUpdate();
    }, Qt::QueuedConnection);
    clock.start();
    window->requestUpdate();
    loop.exec();
    QObject::disconnect(connection);
    return intervals;
}

} // namespace FrameSteps
