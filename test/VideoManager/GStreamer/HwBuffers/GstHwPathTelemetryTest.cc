/*
 * Checks the text and totals that GstHwPathTelemetry produces from its per-memory-kind counters.
 * The counters sit in one shared instance, so init() empties them before each data row. The tests
 * then add to the counters through path(), countFallback() or recordMapLatency() and compare the
 * report with an exact string. Reading with reset, or taking the stop fields, clears what was
 * reported, so each report is read a second time to see what is left. The latency averaging step
 * is checked on its own as a plain calculation.
 */
#include "VideoManager/VideoReceiver/GStreamer/HwBuffers/GstHwPathTelemetry.h"

#include "common/OBKTestMain.h"

#include <QtTest/QTest>

namespace {

// Needs both calls, because each report clears its own counters: the summary resets frames and map
// failures, the stop report resets reuse, waits, demotions and fallbacks. Both return values are
// dropped.
void clearCounters()
{
    HwBuffers::statsSummary(true);
    GstHwPathTelemetry::instance().takeStopReportFields();
}

} // namespace

class GstHwPathTelemetryTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { clearCounters(); }
    void summary_data();
    void summary();
    void stopFieldsListAndClear_data();
    void stopFieldsListAndClear();
    void mapLatencyAverage_data();
    void mapLatencyAverage();
};

void GstHwPathTelemetryTest::summary_data()
{
    QTest::addColumn<bool>("reset");
    QTest::addColumn<quint64>("glFrames");
    QTest::addColumn<quint64>("glFailures");
    QTest::addColumn<quint64>("d3d12Frames");
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint64>("total");

    QTest::newRow("nothing, peek") << false << 0ull << 0ull << 0ull << " GL:0/0 D3D11:0/0 D3D12:0/0" << 0ull;
    QTest::newRow("nothing, reset") << true << 0ull << 0ull << 0ull
                                    << " GL:0 GL-failures:0 D3D11:0 D3D11-failures:0 D3D12:0 D3D12-failures:0" << 0ull;
    // The slash form is frames/failures. The total adds frames only, 5 GL + 3 D3D12 = 8, and
    // leaves the 2 failures out.
    QTest::newRow("frames, peek") << false << 5ull << 2ull << 3ull << " GL:5/2 D3D11:0/0 D3D12:3/0" << 8ull;
    QTest::newRow("frames, reset") << true << 5ull << 2ull << 3ull
                                   << " GL:5 GL-failures:2 D3D11:0 D3D11-failures:0 D3D12:3 D3D12-failures:0" << 8ull;
}

// CPU frames never count towards the total: the receiver only reports hardware paths.
void GstHwPathTelemetryTest::summary()
{
    QFETCH(bool, reset);
    QFETCH(quint64, glFrames);
    QFETCH(quint64, glFailures);
    QFETCH(quint64, d3d12Frames);
    QFETCH(QString, text);
    QFETCH(quint64, total);

    GstHwPathTelemetry &telemetry = GstHwPathTelemetry::instance();
    telemetry.path(HwMemoryType::GL).frames += glFrames;
    telemetry.path(HwMemoryType::GL).mapFailures += glFailures;
    telemetry.path(HwMemoryType::D3D12).frames += d3d12Frames;
    // Seven frames with no hardware kind are added in every row, so a total that included them
    // would be 7 too high even in the "nothing" rows.
    telemetry.path(HwMemoryType::None).frames += 7;

    HwBuffers::StatsSummary first = HwBuffers::statsSummary(reset);
    QCOMPARE(first.text, text);
    QCOMPARE(first.total, total);

    // This read never resets, so it shows what the first one did: after a peek the same total is
    // still there, after a reset it is 0.
    HwBuffers::StatsSummary second = HwBuffers::statsSummary(false);
    QCOMPARE(second.total, reset ? 0ull : total);
    QCOMPARE(telemetry.peekMapFailureCount(HwMemoryType::GL), reset ? 0ull : glFailures);
}

void GstHwPathTelemetryTest::stopFieldsListAndClear_data()
{
    QTest::addColumn<bool>("counted");
    QTest::addColumn<QString>("fields");

    // Expects no GL-map-us field, so it must run before "busy": the stop report does not clear a
    // recorded average.
    QTest::newRow("quiet") << false << " GL-reuse:0 GL-wait[gpu/cpu]:0/0";
    QTest::newRow("busy") << true
                          << " GL-reuse:4 GL-wait[gpu/cpu]:2/1 GL-map-us:12 GL-demotions:1 GL-fallback[egl-bad-match=1,map-failed=3]"
                             " D3D12-fallback[import-unsupported=2] None-fallback[unknown-mem=5] None-demotions:6";
}

void GstHwPathTelemetryTest::stopFieldsListAndClear()
{
    QFETCH(bool, counted);
    QFETCH(QString, fields);

    GstHwPathTelemetry &telemetry = GstHwPathTelemetry::instance();
    GstHwPathTelemetry::Path &gl = telemetry.path(HwMemoryType::GL);
    if (counted) {
        gl.textureReuse += 4;
        gl.gpuWaits += 2;
        gl.cpuWaits += 1;
        gl.demotions += 1;
        // 12999 ns is cut down to 12 whole microseconds, and as the first sample it becomes the
        // average as it stands.
        telemetry.recordMapLatency(HwMemoryType::GL, 12999);
        telemetry.countFallback(HwMemoryType::GL, HwFallbackReason::MapFailed);
        telemetry.countFallback(HwMemoryType::GL, HwFallbackReason::MapFailed);
        telemetry.countFallback(HwMemoryType::GL, HwFallbackReason::MapFailed);
        // Counted after MapFailed but printed before it, so the order of the list does not follow
        // the order of counting.
        telemetry.countFallback(HwMemoryType::GL, HwFallbackReason::EglBadMatch);
        telemetry.countFallback(HwMemoryType::D3D12, HwFallbackReason::ImportUnsupported);
        telemetry.countFallback(HwMemoryType::D3D12, HwFallbackReason::ImportUnsupported);
        telemetry.path(HwMemoryType::None).fallbacks[size_t(HwFallbackReason::UnknownMem)] += 5;
        telemetry.path(HwMemoryType::None).demotions += 6;
    }
    QCOMPARE(telemetry.takeStopReportFields(), fields);

    // The latency average survives the report; everything else it printed starts again from zero.
    const QString again = telemetry.takeStopReportFields();
    QCOMPARE(again, counted ? QStringLiteral(" GL-reuse:0 GL-wait[gpu/cpu]:0/0 GL-map-us:12") : fields);
}

void GstHwPathTelemetryTest::mapLatencyAverage_data()
{
    QTest::addColumn<quint64>("previousUs");
    QTest::addColumn<quint64>("elapsedNs");
    QTest::addColumn<quint64>("averageUs");

    // A previous average of 0 means there is none yet, so 800 is stored rather than an eighth of
    // it, 100.
    QTest::newRow("first sample taken whole") << 0ull << 800999ull << 800ull;
    // 1600000 ns is 1600 us, and 7/8 of 800 plus 1/8 of 1600 is 700 + 200 = 900.
    QTest::newRow("one eighth of a new sample") << 800ull << 1600000ull << 900ull;
    // Truncating 7*7/8 to 6 and 15/8 to 1 separately would give 7, so this row pins down how the
    // step rounds.
    QTest::newRow("integer steps truncate") << 7ull << 15000ull << 8ull;
    // 999 ns counts as 0 us, yet it is still a sample and pulls the average down from 16 to 14.
    QTest::newRow("sub-microsecond sample") << 16ull << 999ull << 14ull;
}

void GstHwPathTelemetryTest::mapLatencyAverage()
{
    QFETCH(quint64, previousUs);
    QFETCH(quint64, elapsedNs);
    QFETCH(quint64, averageUs);
    QCOMPARE(GstHwPathTelemetry::nextMapLatencyUs(previousUs, elapsedNs), averageUs);
}

OBK_REGISTER_TEST(GstHwPathTelemetryTest);
#include "GstHwPathTelemetryTest.moc"
