#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <gst/gstbus.h>

class QQuickWindow;
class QRhi;

// The renderer as the video layer sees it, and the broadcast that drops every
// GPU resource of the hardware path when the device or the renderer goes away.
namespace HwBuffers {

// Messages about the zero-copy paths a renderer offers.
OBK_DECLARE_LOGGING_CATEGORY(HwBuffersFacadeLog)

struct RhiSnapshot
{
    // QRhi implementation of the captured renderer; -1 while none is captured.
    int backend = -1;
    int framesInFlight = 0;
};

void attachWindow(QQuickWindow *window);
QRhi *currentRhi();
RhiSnapshot snapshot();
// Null resets the snapshot.
void captureSnapshot(QRhi *rhi);
// Runs every registered bridge reset, then every cache reset, in registration order.
void resetAll();
// Error messages that say the GPU device was removed or reset run resetAll.
void checkDeviceLoss(GstMessage *message);
// The pipeline bus's synchronous handler: the first bridge that takes a message drops it.
GstBusSyncReply busSyncHandler(GstBus *bus, GstMessage *message, gpointer data);

} // namespace HwBuffers
