#pragma once

#include <functional>
#include <mutex>
#include <vector>

// Work handed from any thread to the thread of the object that owns the list. The hand-over goes
// through a standard lock, which the thread checker sees, and never through a functor left in
// Qt's event queue, whose lock it cannot see. The owner wakes its thread when `push` says so and
// runs `runAll` there: one wake-up for all the work waiting when it runs.
class OBKTaskHandOver
{
public:
    OBKTaskHandOver() = default;
    // Drops the work still queued under the lock: the last push may come from a thread that has
    // just ended, and a thread's end is ordered by locks the thread checker cannot see.
    ~OBKTaskHandOver();
    OBKTaskHandOver(const OBKTaskHandOver &) = delete;
    OBKTaskHandOver &operator=(const OBKTaskHandOver &) = delete;

    // Queues the work; true when the list was empty, so the owner's thread needs a wake-up.
    bool push(std::function<void()> task);
    // Runs, in order, all the work queued so far, on the calling thread.
    void runAll();
    // Runs the oldest work queued, on the calling thread; false when there was none. For lists
    // that several threads take from, one piece each.
    bool runOne();

private:
    std::mutex _mutex;
    std::vector<std::function<void()>> _tasks;
};
