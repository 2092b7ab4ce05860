#pragma once

#include <gst/gstbus.h>

typedef struct _GstContext GstContext;

// Answers the OpenGL elements' context requests with the renderer's display and
// context once it holds them. Wrapping Qt's EGL display and share context is not
// done here, so the bridge never primes: it reports itself inactive, or counts
// its attempts while Qt has no share context and then gives up until re-armed.
namespace GstGlBridge {

// A new context of `type` ("gst.gl.GLDisplay" or "gst.gl.app_context"), or null.
GstContext *contextFor(const char *type);
// The NEED_CONTEXT handler the bridge registry dispatches to.
GstBusSyncReply handleNeedContext(GstMessage *message);
// Clears the retry latch once the attempts are used up.
void rearm();
void reset();

} // namespace GstGlBridge
