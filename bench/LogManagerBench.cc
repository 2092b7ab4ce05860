// Cost of one logged message on the calling thread, and the burst rate the
// in-app log model absorbs while the event loop keeps running.
//   build/bench/log_manager_bench [messages]
#include "Utilities/Logging/LogManager.h"
#include "Utilities/Logging/LogModel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QLoggingCategory>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <cstdio>
#include <memory>

Q_LOGGING_CATEGORY(BenchLog, "Bench.LogManager", QtDebugMsg)

static void benchSinkHandler(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// Logs in chunks and lets the event loop take each chunk, as a running
// program does; returns the calling thread's and the main thread's share.
static std::pair<double, double> nsPerMessage(int count)
{
    constexpr int chunk = 1000;
    qint64 callingNs = 0;
    qint64 drainNs = 0;
    QElapsedTimer timer;
    for (int done = 0; done < count; done += chunk) {
        timer.start();
        for (int i = 0; i < chunk; ++i) {
            qCDebug(BenchLog) << "vehicle" << done + i << "heartbeat received on link" << "UDP 14550";
        }
        callingNs += timer.nsecsElapsed();
        timer.start();
        QCoreApplication::processEvents();
        drainNs += timer.nsecsElapsed();
    }
    return {double(callingNs) / count, double(drainNs) / count};
}

// Runs the event loop with a 5 ms timer until `done`; returns the longest
// time between two ticks.
template<typename Done>
static qint64 worstTickGapNs(QCoreApplication &app, Done done)
{
    qint64 worst = 0;
    QElapsedTimer tick;
    QTimer ticker;
    ticker.setInterval(5);
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, &app, [&] {
        worst = std::max(worst, tick.nsecsElapsed());
        tick.restart();
        if (done()) {
            app.quit();
        }
    });
    tick.start();
    ticker.start();
    app.exec();
    return worst;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;

    // The console is left out: the previous handler is a sink, so the
    // figures are the manager's own cost.
    qInstallMessageHandler(&benchSinkHandler);
    const double baseline = nsPerMessage(count).first;

    auto manager = std::make_unique<LogManager>();
    manager->model()->setMaxEntries(count);
    LogManager::installMessageHandler();
    // The first round fills the model to its maximum; the second is the
    // steady state of a long run, where each record replaces the oldest.
    nsPerMessage(count);
    const auto [calling, drain] = nsPerMessage(count);

    std::printf("calling thread: %.0f ns/message with the log manager, %.0f ns/message without (ratio %.1f)\n",
                calling, baseline, calling / baseline);
    std::printf("main thread: %.0f ns/message to take the records into the model\n", drain);

    // Burst from a worker while the event loop runs a 5 ms tick; the same
    // tick with nothing logged is the baseline for the longest gap.
    manager->model()->clear();
    const qint64 idleGapNs = worstTickGapNs(app, [start = QDeadlineTimer(500)] { return start.hasExpired(); });
    std::unique_ptr<QThread> worker(QThread::create([count] {
        for (int i = 0; i < count; ++i) {
            qCDebug(BenchLog) << "burst" << i;
        }
    }));
    QElapsedTimer burst;
    burst.start();
    worker->start();
    const qint64 burstGapNs = worstTickGapNs(app, [&] { return manager->model()->totalCount() >= count; });
    worker->wait();
    const double seconds = double(burst.nsecsElapsed()) / 1e9;
    std::printf("burst: %d messages from a worker in %.3f s (%.0f messages/s)\n", count, seconds, count / seconds);
    std::printf("longest event-loop gap: %.1f ms during the burst, %.1f ms idle (ratio %.1f)\n",
                double(burstGapNs) / 1e6, double(idleGapNs) / 1e6, double(burstGapNs) / double(idleGapNs));
    return 0;
}
