/*
 * Keeps two fixed tables for the context bridges and one for the GPU caches, and runs their
 * callbacks on request. Registration goes through Table::add under the registry's lock, while
 * dispatch offers a bus message to the handlers in turn and runResets calls the reset callbacks.
 * Both walk the tables without the lock, so registration has to be finished before either runs.
 */
#include "GstContextBridgeRegistry.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <mutex>

OBK_LOGGING_CATEGORY(GstContextBridgeRegistryLog, "Video.GStreamer.HwBuffers.GstContextBridgeRegistry")

namespace {

template <typename Entry, int Capacity>
struct Table
{
    Entry entries[Capacity] = {};
    int count = 0;

    // The entry's index: the one it already has, a new one, or -1 when full.
    int add(Entry entry)
    {
        // A repeated entry gets its old index and uses no slot, even in a full table. With
        // capacity 3 and A, B, C stored, adding B again gives 1 and adding D gives -1.
        for (int i = 0; i < count; ++i) {
            if (entries[i] == entry) {
                return i;
            }
        }
        if (count >= Capacity) {
            return -1;
        }
        entries[count] = entry;
        return count++;
    }
};

struct Registry
{
    // The standard lock: GStreamer's streaming threads take it, and the thread checker sees through it.
    std::mutex mutex;
    Table<GstContextBridgeRegistry::BusHandler, GstContextBridgeRegistry::kMaxBridges> handlers;
    Table<GstContextBridgeRegistry::Reset, GstContextBridgeRegistry::kMaxBridges> bridgeResets;
    Table<GstContextBridgeRegistry::Reset, GstContextBridgeRegistry::kMaxCacheResets> cacheResets;
};

Registry &registry()
{
    // Built on first use, so a static initialiser in another source file can register whatever the
    // initialisation order.
    static Registry instance;
    return instance;
}

} // namespace

void GstContextBridgeRegistry::registerBridge(const QLoggingCategory &category, const char *name, BusHandler handler, Reset reset)
{
    Registry &r = registry();
    const std::lock_guard<std::mutex> locker(r.mutex);
    // A null callback counts as kept and takes no slot.
    const bool handlerKept = !handler || r.handlers.add(handler) >= 0;
    if (!handlerKept) {
        qCWarning(GstContextBridgeRegistryLog) << "bridge handler registry full (kMaxBridges=" << kMaxBridges
                                               << "); handler will not receive GstBus messages";
    }
    // Tried even when the handler was refused, so a bridge can end up with just one of its two
    // callbacks stored.
    const bool resetKept = !reset || r.bridgeResets.add(reset) >= 0;
    if (!resetKept) {
        qCWarning(GstContextBridgeRegistryLog) << "reset callback registry full (kMaxBridges=" << kMaxBridges
                                               << "); callback will not run on QRhi teardown";
    }
    if (!handlerKept || !resetKept) {
        qCWarning(category) << name << "bridge registration incomplete (registry full); GPU path inactive";
    }
}

int GstContextBridgeRegistry::registerCacheReset(Reset reset)
{
    if (!reset) {
        return -1;
    }
    Registry &r = registry();
    const std::lock_guard<std::mutex> locker(r.mutex);
    const int index = r.cacheResets.add(reset);
    if (index < 0) {
        qCWarning(GstContextBridgeRegistryLog) << "cache-reset registry full (kMaxCacheResets=" << kMaxCacheResets
                                               << "); callback will not run on GPU device-loss";
    }
    return index;
}

GstBusSyncReply GstContextBridgeRegistry::dispatch(GstMessage *message)
{
    const Registry &r = registry();
    for (int i = 0; i < r.handlers.count; ++i) {
        // The first handler to answer GST_BUS_DROP ends the walk, and it must already have
        // released the message.
        if (r.handlers.entries[i](message) == GST_BUS_DROP) {
            return GST_BUS_DROP;
        }
    }
    return GST_BUS_PASS;
}

void GstContextBridgeRegistry::runResets()
{
    const Registry &r = registry();
    // Bridges are reset before caches, each table in registration order.
    for (int i = 0; i < r.bridgeResets.count; ++i) {
        r.bridgeResets.entries[i]();
    }
    for (int i = 0; i < r.cacheResets.count; ++i) {
        r.cacheResets.entries[i]();
    }
}
