#pragma once

#include <QtCore/QLoggingCategory>

#include <gst/gstbus.h>

// Fixed tables of the context bridges' bus handlers and reset callbacks, and of
// the GPU caches' reset callbacks. Filled during static initialisation; entries
// are never removed, so the tables are read without a lock.
class GstContextBridgeRegistry
{
public:
    using BusHandler = GstBusSyncReply (*)(GstMessage *message);
    using Reset = void (*)();

    static constexpr int kMaxBridges = 3;
    static constexpr int kMaxCacheResets = 2;

    static void registerBridge(const QLoggingCategory &category, const char *name, BusHandler handler, Reset reset);
    // The callback's index, or -1 when it is null or the table is full.
    static int registerCacheReset(Reset reset);

    // GST_BUS_DROP from the first handler that takes the message, else GST_BUS_PASS.
    static GstBusSyncReply dispatch(GstMessage *message);
    static void runResets();
};
