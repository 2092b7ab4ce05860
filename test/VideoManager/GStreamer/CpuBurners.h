#pragma once

#include <QtCore/QProcess>

#include <memory>
#include <vector>

// Busy processes on every core, a little below the test's own priority, as a machine with no time
// to spare. Each ends by itself after `boundSecs` (so that none outlives a test that dies), and all
// are ended with this object.
class CpuBurners
{
public:
    explicit CpuBurners(int perCore = 2, int boundSecs = 600);
    ~CpuBurners();
    CpuBurners(const CpuBurners &) = delete;
    CpuBurners &operator=(const CpuBurners &) = delete;

    bool running() const;

private:
    std::vector<std::unique_ptr<QProcess>> _processes;
};
