/*
 * Names the hardware memory types and fallback reasons, keeps a running average of map times, and
 * turns the shared counters into report text. The counters live in one process-wide instance and
 * are atomic, so they are read and cleared without a lock. The stop report takes reuse, waits,
 * demotions and fallbacks, while statsSummary handles frames and map failures, so neither clears
 * what the other reports.
 */
#include "GstHwPathTelemetry.h"

#include <QtCore/QStringList>

namespace {

constexpr HwMemoryType reportedPaths[] = {HwMemoryType::GL, HwMemoryType::D3D11, HwMemoryType::D3D12};

quint64 takeOrPeek(std::atomic<quint64> &counter, bool reset)
{
    // Reading and clearing in one step loses no count added in between.
    return reset ? counter.exchange(0) : counter.load();
}

} // namespace

const char *hwMemoryTypeName(HwMemoryType type)
{
    // Indexed by the enum's value, so the names must keep the enum's order.
    static const char *const names[HwMemoryTypeCount] = {"None", "DMABuf", "GL", "D3D11", "D3D12", "IOSurface", "AHWBuf", "Vulkan"};
    const int index = int(type);
    return index >= 0 && index < HwMemoryTypeCount ? names[index] : "?";
}

const char *hwFallbackReasonName(HwFallbackReason reason)
{
    static const char *const names[HwFallbackReasonCount] = {"none",     "no-ext",     "modifier",   "egl-bad-match",
                                                             "fence-timeout", "validate", "unknown-mem", "null-sample",
                                                             "map-failed", "vulkan-no-sync", "import-unsupported"};
    const int index = int(reason);
    return index >= 0 && index < HwFallbackReasonCount ? names[index] : "?";
}

GstHwPathTelemetry &GstHwPathTelemetry::instance()
{
    static GstHwPathTelemetry telemetry;
    return telemetry;
}

quint64 GstHwPathTelemetry::nextMapLatencyUs(quint64 previousUs, quint64 elapsedNs)
{
    const quint64 sampleUs = elapsedNs / 1000;
    // Each sample weighs one eighth: an average of 800 and a sample of 1600 give 800 - 100 + 200 =
    // 900. Zero means no average yet, so the first sample is taken whole. A nonzero average never
    // falls back to zero, since at most an eighth is subtracted.
    return previousUs == 0 ? sampleUs : previousUs - previousUs / 8 + sampleUs / 8;
}

void GstHwPathTelemetry::recordMapLatency(HwMemoryType type, quint64 elapsedNs)
{
    std::atomic<quint64> &average = path(type).mapLatencyUs;
    quint64 previous = average.load();
    // A failed exchange loads the current value into previous, so the next round averages the
    // sample into what another thread has just stored.
    while (!average.compare_exchange_weak(previous, nextMapLatencyUs(previous, elapsedNs))) {
    }
}

QString GstHwPathTelemetry::takeStopReportFields()
{
    Path &gl = path(HwMemoryType::GL);
    QString fields = QStringLiteral(" GL-reuse:%1 GL-wait[gpu/cpu]:%2/%3")
                         .arg(gl.textureReuse.exchange(0))
                         .arg(gl.gpuWaits.exchange(0))
                         .arg(gl.cpuWaits.exchange(0));
    for (const HwMemoryType type : reportedPaths) {
        Path &counters = path(type);
        const QString name = QString::fromLatin1(hwMemoryTypeName(type));
        // Loaded, not cleared: the average carries on into the next report, unlike the counts
        // around it.
        if (const quint64 latency = counters.mapLatencyUs.load()) {
            fields += QStringLiteral(" %1-map-us:%2").arg(name).arg(latency);
        }
        if (const quint64 demotions = counters.demotions.exchange(0)) {
            fields += QStringLiteral(" %1-demotions:%2").arg(name).arg(demotions);
        }
        QStringList reasons;
        for (int reason = 0; reason < HwFallbackReasonCount; ++reason) {
            // Reasons with a zero count are left out, and the whole bracket goes when none remain.
            if (const quint64 count = counters.fallbacks[size_t(reason)].exchange(0)) {
                reasons.append(QStringLiteral("%1=%2").arg(QLatin1String(hwFallbackReasonName(HwFallbackReason(reason)))).arg(count));
            }
        }
        if (!reasons.isEmpty()) {
            fields += QStringLiteral(" %1-fallback[%2]").arg(name, reasons.join(QLatin1Char(',')));
        }
    }
    // None is not among the reported paths, so its unknown-mem and demotion counts are added
    // separately.
    Path &none = path(HwMemoryType::None);
    if (const quint64 unknown = none.fallbacks[size_t(HwFallbackReason::UnknownMem)].exchange(0)) {
        fields += QStringLiteral(" None-fallback[unknown-mem=%1]").arg(unknown);
    }
    if (const quint64 demotions = none.demotions.exchange(0)) {
        fields += QStringLiteral(" None-demotions:%1").arg(demotions);
    }
    return fields;
}

namespace HwBuffers {

StatsSummary statsSummary(bool reset)
{
    StatsSummary summary;
    GstHwPathTelemetry &telemetry = GstHwPathTelemetry::instance();
    for (const HwMemoryType type : reportedPaths) {
        GstHwPathTelemetry::Path &counters = telemetry.path(type);
        const quint64 frames = takeOrPeek(counters.frames, reset);
        const quint64 failures = takeOrPeek(counters.mapFailures, reset);
        // For 120 GL frames and 3 failures this gives " GL:120 GL-failures:3" when resetting and "
        // GL:120/3" otherwise.
        const QString pattern = reset ? QStringLiteral(" %1:%2 %1-failures:%3") : QStringLiteral(" %1:%2/%3");
        summary.text += pattern.arg(QLatin1String(hwMemoryTypeName(type))).arg(frames).arg(failures);
        // The total counts frames alone; failures appear just in the text.
        summary.total += frames;
    }
    return summary;
}

} // namespace HwBuffers
