#pragma once

#include <QtCore/QString>

#include <array>
#include <atomic>

// The kind of memory a decoded frame's buffer lives in; the names are the ones logs print.
enum class HwMemoryType : int { None = 0, DMABuf, GL, D3D11, D3D12, IOSurface, AHWBuf, Vulkan };
inline constexpr int HwMemoryTypeCount = 8;

// Why a frame of some memory kind went to the CPU tier instead; None names no reason.
enum class HwFallbackReason : int {
    None = 0,
    NoExt,
    Modifier,
    EglBadMatch,
    FenceTimeout,
    Validate,
    UnknownMem,
    NullSample,
    MapFailed,
    VulkanNoSync,
    ImportUnsupported,
};
inline constexpr int HwFallbackReasonCount = 11;

const char *hwMemoryTypeName(HwMemoryType type);
const char *hwFallbackReasonName(HwFallbackReason reason);

// Process-wide counters of the hardware path. Streaming threads and the render thread
// write them while the receivers read them, so every change is a single atomic operation.
class GstHwPathTelemetry
{
public:
    struct Path
    {
        std::atomic<quint64> mapFailures{0};
        std::atomic<quint64> textureReuse{0};
        std::atomic<quint64> cpuWaits{0};
        std::atomic<quint64> gpuWaits{0};
        std::atomic<quint64> stagingHits{0};
        std::atomic<quint64> stagingCreates{0};
        std::atomic<quint64> frames{0};
        std::atomic<quint64> mapLatencyUs{0};
        std::atomic<quint64> demotions{0};
        std::array<std::atomic<quint64>, HwFallbackReasonCount> fallbacks{};
    };

    static GstHwPathTelemetry &instance();

    Path &path(HwMemoryType type) { return _paths[size_t(type)]; }
    void countFallback(HwMemoryType type, HwFallbackReason reason) { ++path(type).fallbacks[size_t(reason)]; }
    quint64 peekMapFailureCount(HwMemoryType type) { return path(type).mapFailures.load(); }
    // Folds one map duration into the kind's moving average (never reset).
    void recordMapLatency(HwMemoryType type, quint64 elapsedNs);
    static quint64 nextMapLatencyUs(quint64 previousUs, quint64 elapsedNs);

    // The fields a receiver appends to its stop report; clears the GL reuse and wait
    // counters, the demotions and the fallback counts it reads.
    QString takeStopReportFields();

private:
    std::array<Path, HwMemoryTypeCount> _paths;
};

namespace HwBuffers {

struct StatsSummary
{
    QString text;
    quint64 total = 0;
};

// Frames and map failures of the GL, D3D11 and D3D12 paths; `reset` clears what it reports.
StatsSummary statsSummary(bool reset);

} // namespace HwBuffers
