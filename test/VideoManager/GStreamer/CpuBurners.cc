#include "CpuBurners.h"

#include <QtCore/QThread>

CpuBurners::CpuBurners(int perCore, int boundSecs)
{
    const int count = perCore * QThread::idealThreadCount();
    for (int i = 0; i < count; ++i) {
        auto process = std::make_unique<QProcess>();
        process->setStandardOutputFile(QProcess::nullDevice());
        // timeout hands a terminate on to the loop it runs, and kills it at the bound by itself.
        process->start(QStringLiteral("timeout"), {QStringLiteral("-s"), QStringLiteral("KILL"), QString::number(boundSecs),
                                                   QStringLiteral("nice"), QStringLiteral("-n"), QStringLiteral("5"), QStringLiteral("sh"),
                                                   QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        _processes.push_back(std::move(process));
    }
}

CpuBurners::~CpuBurners()
{
    for (auto &process : _processes) {
        process->terminate();
    }
    for (auto &process : _processes) {
        if (!process->waitForFinished(10000)) {
            process->kill();
            process->waitForFinished();
        }
    }
}

bool CpuBurners::running() const
{
    for (const auto &process : _processes) {
        if (!process->waitForStarted()) {
            return false;
        }
    }
    return !_processes.empty();
}
