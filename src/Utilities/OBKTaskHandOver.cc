/*
 * Keeps closures in a locked queue and runs them with the lock released, so a task may itself push
 * more work.
 */
#include "OBKTaskHandOver.h"

OBKTaskHandOver::~OBKTaskHandOver()
{
    // Declared before the lock, so the closures are destroyed after it is released.
    std::vector<std::function<void()>> dropped;
    const std::lock_guard<std::mutex> lock(_mutex);
    dropped.swap(_tasks);
}

bool OBKTaskHandOver::push(std::function<void()> task)
{
    const std::lock_guard<std::mutex> lock(_mutex);
    const bool wake = _tasks.empty();
    _tasks.push_back(std::move(task));
    return wake;
}

void OBKTaskHandOver::runAll()
{
    std::vector<std::function<void()>> tasks;
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        // Work pushed from now on finds an empty list, so its push asks for a new wake-up.
        tasks.swap(_tasks);
    }
    for (const std::function<void()> &task : tasks) {
        task();
    }
}

bool OBKTaskHandOver::runOne()
{
    std::function<void()> task;
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        if (_tasks.empty()) {
            return false;
        }
        task = std::move(_tasks.front());
        _tasks.erase(_tasks.begin());
    }
    task();
    return true;
}
