// Cost of setting and formatting facts, and of a fact group's update at
// telemetry rates. Each figure comes with a baseline measured in the same run:
// a plain QVariant store for the setters, QString::number for the formatter,
// and the 20 ms frame of a 50 Hz telemetry stream for the group update.

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"
#include "FactSystem/FactMetaData.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace FactSystemBench {

// Single facts are timed first, then whole groups, and each loop's elapsed time is divided by its
// count through nsPerOp. Consumer stands in for the user interface by formatting a fact whenever
// it signals a change. TelemetryGroup owns a set of facts that frameCost writes frame by frame,
// flushing the group at a chosen interval. No event loop runs, so timers do not fire and the
// explicit flush takes their place. The formatted lengths are summed and printed at the end, which
// keeps that work from being optimized away.
constexpr int Repetitions = 200000;
constexpr int GroupFacts = 300;
constexpr int Frames = 500;
constexpr double FrameBudgetNs = 20.0e6; // 50 Hz

// A telemetry-like group of many Double facts.
class TelemetryGroup : public FactGroup
{
public:
    TelemetryGroup(int updateRateMsecs, const QString &metaDataFile)
        : FactGroup(updateRateMsecs, metaDataFile)
    {
        for (int i = 0; i < GroupFacts; ++i) {
            auto fact = std::make_unique<Fact>(0, QStringLiteral("value%1").arg(i), FactMetaData::valueTypeDouble);
            fact->metaData()->setRawUnits(QStringLiteral("norm"));
            fact->metaData()->setDecimalPlaces(2);
            // The group gets a plain pointer while the vector below keeps ownership. Each fact
            // lives on the heap, so its address stays valid when the vector grows.
            _addFact(fact.get(), fact->name());
            facts.push_back(std::move(fact));
        }
    }
    // Opens the group's update to frameCost, which decides after which frame it runs.
    void flush() { _updateAllValues(); }

    std::vector<std::unique_ptr<Fact>> facts;
};

static double nsPerOp(qint64 elapsedNs, int ops)
{
    return static_cast<double>(elapsedNs) / ops;
}

static void report(const char *what, double ns, double baselineNs, const char *baseline)
{
    std::printf("%-46s %10.1f ns   %6.2fx %s\n", what, ns, ns / baselineNs, baseline);
}

// What a QML binding does on valueChanged: read the formatted value.
class Consumer : public QObject
{
public:
    void consume(Fact *fact)
    {
        // Passing this as the context object ends the connection when either the fact or the
        // consumer is destroyed.
        connect(fact, &Fact::valueChanged, this, [this, fact]() { length += fact->valueString().length(); });
    }
    qint64 length = 0;
};

// The group's timer flushes once per update period: with a 1000 ms rate and
// 50 Hz messages, once every 50 frames.
static qint64 frameCost(TelemetryGroup &group, int flushEveryFrames)
{
    QElapsedTimer timer;
    timer.start();
    for (int frame = 0; frame < Frames; ++frame) {
        for (int i = 0; i < GroupFacts; ++i) {
            // Each fact rises by 0.3 from one frame to the next (300 facts times 0.001), so the
            // change is visible even at two decimals and no frame repeats the previous value.
            group.facts[i]->containerSetRawValue(0.001 * (frame * GroupFacts + i));
        }
        // An interval of 0 means no flush, and testing it first also avoids a modulo by zero. With
        // 50, the flush follows frames 49, 99 and so on, ten times in 500 frames.
        if (flushEveryFrames > 0 && (frame + 1) % flushEveryFrames == 0) {
            group.flush();
        }
    }
    return timer.nsecsElapsed();
}

} // namespace FactSystemBench

int main(int argc, char *argv[])
{
    using namespace FactSystemBench;
    // Set before anything asks for a standard path, so that settings go to Qt's test locations and
    // not to the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);

    // Baseline: the store and compare a plain member would do.
    QVariant plain(0.0);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Repetitions; ++i) {
        const QVariant next(0.5 * i);
        if (next != plain) {
            plain = next;
        }
    }
    const double storeNs = nsPerOp(timer.nsecsElapsed(), Repetitions);

    Fact fact(0, QStringLiteral("roll"), FactMetaData::valueTypeDouble);
    fact.metaData()->setRawUnits(QStringLiteral("norm"));
    fact.metaData()->setDecimalPlaces(2);
    // Not connected yet: the first setter loop must run without a receiver, and consume() is
    // called only before the second.
    Consumer consumer;
    timer.restart();
    for (int i = 0; i < Repetitions; ++i) {
        fact.setRawValue(0.5 * i);
    }
    const double setNs = nsPerOp(timer.nsecsElapsed(), Repetitions);

    consumer.consume(&fact);
    timer.restart();
    for (int i = 0; i < Repetitions; ++i) {
        // The previous loop left the fact at 99999.5, so even the first value here, 0, is a
        // change, and each later one differs from the one before.
        fact.setRawValue(0.25 * i);
    }
    const double setBoundNs = nsPerOp(timer.nsecsElapsed(), Repetitions);

    qint64 length = 0;
    timer.restart();
    for (int i = 0; i < Repetitions; ++i) {
        // The number changes on each turn, so the baseline formats a new value every time, from
        // -123456.78 up to 76542.22.
        length += QString::number(-123456.78 + i, 'f', 2).length();
    }
    const double numberNs = nsPerOp(timer.nsecsElapsed(), Repetitions);

    // Set outside the timed section; the loop below then only reads, asking for the text of the
    // same value each time.
    fact.containerSetRawValue(-1234.5678);
    timer.restart();
    for (int i = 0; i < Repetitions; ++i) {
        length += fact.valueString().length();
    }
    const double formatNs = nsPerOp(timer.nsecsElapsed(), Repetitions);

    std::printf("Fact costs (%d repetitions)\n", Repetitions);
    report("setRawValue, no receiver", setNs, storeNs, "of a plain QVariant store");
    report("setRawValue, receiver formats the value", setBoundNs, storeNs, "of a plain QVariant store");
    report("valueString (2 decimals, translated)", formatNs, numberNs, "of QString::number");

    QTemporaryDir dir;
    const QString metaDataFile = dir.filePath(QStringLiteral("Bench.json"));
    QFile file(metaDataFile);
    if (file.open(QIODevice::WriteOnly)) {
        // The fact list is empty because TelemetryGroup adds its facts in code. The file is closed
        // before the groups are built, so its content is on disk when they get the path.
        file.write(R"({"fileType": "FactMetaData", "version": 1, "OBK.MetaData.Facts": []})");
        file.close();
    }

    TelemetryGroup batched(1000, metaDataFile);
    TelemetryGroup live(0, metaDataFile);
    Consumer batchedConsumer;
    Consumer liveConsumer;
    for (int i = 0; i < GroupFacts; ++i) {
        batchedConsumer.consume(batched.facts[i].get());
        liveConsumer.consume(live.facts[i].get());
    }
    // At 50 Hz, 50 frames last the 1000 ms of this group's update rate. The result is an average,
    // with each flush spread over 50 frames.
    const double batchedFrameNs = nsPerOp(frameCost(batched, 50), Frames);
    // Passes 0 because this group was built with update rate 0 and is measured without any
    // explicit flush.
    const double liveFrameNs = nsPerOp(frameCost(live, 0), Frames);

    std::printf("\nFact group of %d facts, one update of every fact per frame (%d frames)\n", GroupFacts, Frames);
    // The share is taken of FrameBudgetNs: a frame that costs 1000 us would show as 5%.
    std::printf("%-46s %10.1f us   %6.3f%% of the 20 ms frame at 50 Hz\n", "batched group (1000 ms update rate), per frame",
                batchedFrameNs / 1000.0, 100.0 * batchedFrameNs / FrameBudgetNs);
    std::printf("%-46s %10.1f us   %6.3f%% of the 20 ms frame at 50 Hz\n", "unbatched group (update rate 0), per frame",
                liveFrameNs / 1000.0, 100.0 * liveFrameNs / FrameBudgetNs);
    std::printf("(receivers saw %lld characters)\n",
                static_cast<long long>(length + consumer.length + batchedConsumer.length + liveConsumer.length));
    return 0;
}
