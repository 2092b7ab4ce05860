/*
 * Answers GStreamer's NEED_CONTEXT messages from a display and a context kept in one shared state.
 * A static initialiser registers the bridge, so a message arrives through the registry and
 * busHandler at handleNeedContext, which asks contextFor for a context. That in turn asks prime
 * whether the bridge can answer; if not, the message passes on untouched. The state's mutex guards
 * the retry count, the latch and both objects, and reset and rearm change them under it.
 */
#include "GstGlBridge.h"

#include "GstContextBridgeRegistry.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtGui/QOpenGLContext>

#include <mutex>

#include <gst/gl/gl.h>

OBK_LOGGING_CATEGORY(GstGlBridgeLog, "Video.GStreamer.HwBuffers.GstGlBridge")

namespace GstGlBridge {

namespace {

constexpr const char *displayType = "gst.gl.GLDisplay";
constexpr const char *appContextType = "gst.gl.app_context";

struct State
{
    // The standard lock: GStreamer's streaming threads take it, and the thread checker sees through it.
    std::mutex mutex;
    bool primed = false;
    // While set, prime refuses at once without counting another attempt.
    bool latched = false;
    int attempts = 0;
    int maxRetries = 16;
    // The state owns a reference to each of these two objects, which reset releases.
    GstGLDisplay *display = nullptr;
    GstGLContext *context = nullptr;
};

State &state()
{
    static State instance;
    return instance;
}

// Called with the mutex held.
bool prime(State &s)
{
    if (s.primed) {
        return true;
    }
    if (s.latched) {
        return false;
    }
    // Set ahead of the checks so that each refusal below sticks, unless the retry branch clears it
    // again.
    s.latched = true;
    if (QOpenGLContext::globalShareContext()) {
        qCInfo(GstGlBridgeLog) << "GL bridge inactive on this platform (non-EGL)";
        return false;
    }
    ++s.attempts;
    // With maxRetries at 16, calls 1 to 16 clear the latch and may be repeated. Call 17 leaves it
    // set and warns once; later calls stop at the latch, so the count stays at 17.
    if (s.attempts <= s.maxRetries) {
        s.latched = false;
        qCInfo(GstGlBridgeLog) << "globalShareContext() is null — Qt GL not initialized yet" << "(attempt" << s.attempts << "/"
                               << s.maxRetries << ")";
    } else if (s.attempts == s.maxRetries + 1) {
        qCWarning(GstGlBridgeLog) << "globalShareContext() still null after" << s.maxRetries << "retries; GL bridge giving up";
    }
    return false;
}

GstContext *contextNew(const char *type, GstObject *object)
{
    if (g_strcmp0(type, displayType) == 0) {
        GstContext *context = gst_context_new(displayType, TRUE);
        gst_context_set_gl_display(context, GST_GL_DISPLAY(object));
        return context;
    }
    GstContext *context = gst_context_new(appContextType, TRUE);
    gst_structure_set(gst_context_writable_structure(context), "context", GST_TYPE_GL_CONTEXT, object, nullptr);
    return context;
}

void resetCallback()
{
    reset();
}

GstBusSyncReply busHandler(GstMessage *message)
{
    return handleNeedContext(message);
}

[[maybe_unused]] const bool registered = [] {
    GstContextBridgeRegistry::registerBridge(GstGlBridgeLog(), "GL", busHandler, resetCallback);
    return true;
}();

} // namespace

GstContext *contextFor(const char *type)
{
    State &s = state();
    GstObject *object = nullptr;
    {
        const std::lock_guard<std::mutex> locker(s.mutex);
        if (!prime(s)) {
            return nullptr;
        }
        GstObject *held = g_strcmp0(type, displayType) == 0 ? GST_OBJECT(s.display) : GST_OBJECT(s.context);
        // The extra reference is taken under the lock, so a reset on another thread cannot free
        // the object while the context is built from it outside the lock.
        object = held ? GST_OBJECT(gst_object_ref(held)) : nullptr;
    }
    if (!object) {
        return nullptr;
    }
    GstContext *context = contextNew(type, object);
    // The new context holds its own reference by now.
    gst_object_unref(object);
    return context;
}

GstBusSyncReply handleNeedContext(GstMessage *message)
{
    const gchar *type = nullptr;
    // The type is checked before parsing because only a NEED_CONTEXT message carries a context
    // type, and the source must be an element to be given a context.
    if (!message || GST_MESSAGE_TYPE(message) != GST_MESSAGE_NEED_CONTEXT || !gst_message_parse_context_type(message, &type)
        || (g_strcmp0(type, displayType) != 0 && g_strcmp0(type, appContextType) != 0) || !GST_IS_ELEMENT(GST_MESSAGE_SRC(message))) {
        return GST_BUS_PASS;
    }
    GstContext *context = contextFor(type);
    if (!context) {
        return GST_BUS_PASS;
    }
    GstElement *element = GST_ELEMENT(GST_MESSAGE_SRC(message));
    gst_element_set_context(element, context);
    gst_context_unref(context);
    qCDebug(GstGlBridgeLog) << "Provided" << "GL" << "context to" << GST_ELEMENT_NAME(element);
    // Dropping a message leaves its release to the handler. It comes last because the message
    // keeps alive the element whose name is logged above.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void rearm()
{
    State &s = state();
    const std::lock_guard<std::mutex> locker(s.mutex);
    // The attempt count tells an exhausted latch from one set because a share context was found;
    // the latter is left for reset to clear.
    if (!s.primed && s.latched && s.attempts > s.maxRetries) {
        s.latched = false;
        s.attempts = 0;
        qCInfo(GstGlBridgeLog) << "GL bridge rearm: clearing exhausted retry latch";
    }
}

void reset()
{
    State &s = state();
    const std::lock_guard<std::mutex> locker(s.mutex);
    if (s.display) {
        gst_object_unref(s.display);
        s.display = nullptr;
    }
    if (s.context) {
        gst_object_unref(s.context);
        s.context = nullptr;
    }
    s.primed = false;
    s.latched = false;
    s.attempts = 0;
    qCDebug(GstGlBridgeLog) << "GL bridge reset";
}

} // namespace GstGlBridge
