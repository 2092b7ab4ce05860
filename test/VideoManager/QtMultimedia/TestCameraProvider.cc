/*
 * Registers a GStreamer device provider whose probe offers one camera, and builds a live
 * videotestsrc when that camera is opened. A buffer probe on the source's pad sends its frames
 * through a gate shared by the whole process. Test code sets and reads the gate from its own
 * thread while the probe waits or counts on the streaming thread, so the gate's fields are used
 * under its mutex. Opening another camera moves the gate to the new source.
 */
#include "TestCameraProvider.h"

#include <gst/gst.h>

#include <condition_variable>
#include <mutex>

namespace {

// The gate on the frames of the camera made last.
struct Gate
{
    std::mutex mutex;
    std::condition_variable changed;
    // Only compared, never followed: the pad of an earlier camera may be gone.
    const GstPad *pad = nullptr;
    // Weak, so the gate does not keep a closed camera alive; it yields null once the source is
    // gone.
    GWeakRef source;
    int sent = 0;
    // Not reset when a camera is made, so a hold set beforehand catches the first frame of the
    // next one.
    bool hold = false;
    bool waiting = false;
};

Gate &gate()
{
    static Gate instance;
    return instance;
}

// Runs on the camera's streaming thread before each frame leaves the source.
GstPadProbeReturn obk_test_camera_frame(GstPad *pad, GstPadProbeInfo *, gpointer)
{
    Gate &g = gate();
    std::unique_lock lock(g.mutex);
    // A source made earlier still has this probe on its pad; its frames pass without being held or
    // counted.
    if (pad != g.pad) {
        return GST_PAD_PROBE_OK;
    }
    if (g.hold) {
        g.waiting = true;
        // The wait gives up the mutex while it sleeps, so releaseFrames and framesHeld can still
        // take it. The condition is tested again after each wake-up, so a spurious one lets no
        // frame through.
        g.changed.wait(lock, [&g] { return !g.hold; });
        g.waiting = false;
    }
    ++g.sent;
    return GST_PAD_PROBE_OK;
}

struct ObkTestCamera
{
    // GObject needs the parent structure as first member, so that a pointer to this type also
    // serves as a GstDevice pointer.
    GstDevice parent;
};

struct ObkTestCameraClass
{
    GstDeviceClass parentClass;
};

struct ObkTestCameraProvider
{
    GstDeviceProvider parent;
};

struct ObkTestCameraProviderClass
{
    GstDeviceProviderClass parentClass;
};

GType obk_test_camera_get_type();
GType obk_test_camera_provider_get_type();

// Defines the two get_type functions declared above and ties in the class_init and init functions
// by their name prefix, so those names must keep matching.
G_DEFINE_TYPE(ObkTestCamera, obk_test_camera, GST_TYPE_DEVICE)
G_DEFINE_TYPE(ObkTestCameraProvider, obk_test_camera_provider, GST_TYPE_DEVICE_PROVIDER)

GstElement *obk_test_camera_create_element(GstDevice *, const gchar *name)
{
    // If the element cannot be made, null is returned and the gate stays with the camera before.
    GstElement *source = gst_element_factory_make("videotestsrc", name);
    if (source) {
        // A live source produces frames at the pace of the clock and only while playing, as a real
        // camera does.
        g_object_set(source, "is-live", TRUE, nullptr);
        GstPad *pad = gst_element_get_static_pad(source, "src");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, obk_test_camera_frame, nullptr, nullptr);
        Gate &g = gate();
        const std::lock_guard lock(g.mutex);
        // Pad, source and count change under one lock, so the probe never sees the new pad with
        // the old count.
        g.pad = pad;
        g_weak_ref_set(&g.source, source);
        g.sent = 0;
        // Gives back the reference from gst_element_get_static_pad; the source keeps its own pad
        // alive.
        gst_object_unref(pad);
    }
    return source;
}

void obk_test_camera_class_init(ObkTestCameraClass *klass)
{
    GST_DEVICE_CLASS(klass)->create_element = obk_test_camera_create_element;
}

void obk_test_camera_init(ObkTestCamera *) {}

GList *obk_test_camera_provider_probe(GstDeviceProvider *)
{
    GstCaps *caps = gst_caps_from_string("video/x-raw,format=I420,width=640,height=480,framerate=30/1; "
                                         "video/x-raw,format=I420,width=1280,height=720,framerate=30/1");
    GstStructure *properties = gst_structure_new("properties", "device.path", G_TYPE_STRING, "/dev/obk-test-camera",
                                                 "is-default", G_TYPE_BOOLEAN, TRUE, nullptr);
    gpointer device = g_object_new(obk_test_camera_get_type(), "display-name", "Test Camera", "device-class",
                                   "Video/Source", "caps", caps, "properties", properties, nullptr);
    // The device holds on to what it needs of caps and properties, so the local ones are released
    // here. The device itself goes out in the list.
    gst_caps_unref(caps);
    gst_structure_free(properties);
    return g_list_append(nullptr, device);
}

void obk_test_camera_provider_class_init(ObkTestCameraProviderClass *klass)
{
    GstDeviceProviderClass *providerClass = GST_DEVICE_PROVIDER_CLASS(klass);
    providerClass->probe = obk_test_camera_provider_probe;
    gst_device_provider_class_set_static_metadata(providerClass, "Orbisk test cameras", "Video/Source",
                                                  "One test camera on videotestsrc", "Orbisk");
}

void obk_test_camera_provider_init(ObkTestCameraProvider *) {}

} // namespace

namespace TestCameraProvider {

bool registerProvider()
{
    // The static runs the registration once, on the first call; later calls return that first
    // result, even if it was false.
    static const bool registered = gst_device_provider_register(nullptr, "obktestcameras", GST_RANK_PRIMARY,
                                                                obk_test_camera_provider_get_type());
    return registered;
}

void holdFrames()
{
    Gate &g = gate();
    const std::lock_guard lock(g.mutex);
    g.hold = true;
}

void releaseFrames()
{
    Gate &g = gate();
    const std::lock_guard lock(g.mutex);
    g.hold = false;
    g.changed.notify_all();
}

bool framesHeld()
{
    Gate &g = gate();
    const std::lock_guard lock(g.mutex);
    return g.waiting;
}

int framesSent()
{
    Gate &g = gate();
    const std::lock_guard lock(g.mutex);
    return g.sent;
}

std::string unstartedElements()
{
    // The weak reference is turned into a strong one under the lock. The lock is dropped before
    // the walk, so state queries do not hold up the streaming thread at the gate.
    GstObject *top = nullptr;
    {
        Gate &g = gate();
        const std::lock_guard lock(g.mutex);
        top = static_cast<GstObject *>(g_weak_ref_get(&g.source));
    }
    if (!top) {
        return "no camera";
    }
    // gst_object_get_parent returns a new reference, so the old one is released at each step and
    // exactly one is held at the top.
    while (GstObject *parent = gst_object_get_parent(top)) {
        gst_object_unref(top);
        top = parent;
    }
    std::string unstarted;
    const auto note = [&unstarted](GstElement *element) {
        // A sink waiting for its first frame stays "ready" until it has it, but takes it.
        GstState state = GST_STATE_VOID_PENDING;
        GstState pending = GST_STATE_VOID_PENDING;
        // A timeout of 0 makes this a snapshot, not a wait. An element in READY with an
        // asynchronous change to PAUSED pending is passed over; one in READY with nothing pending
        // is noted as "name:READY".
        const GstStateChangeReturn result = gst_element_get_state(element, &state, &pending, 0);
        if (state < GST_STATE_PAUSED && !(result == GST_STATE_CHANGE_ASYNC && pending >= GST_STATE_PAUSED)) {
            gchar *name = gst_object_get_name(GST_OBJECT(element));
            unstarted += std::string(unstarted.empty() ? "" : " ") + name + ":" + gst_element_state_get_name(state);
            g_free(name);
        }
    };
    if (!GST_IS_PIPELINE(top)) {
        unstarted = "camera in no pipeline";
    } else {
        // The iterator yields what is inside the pipeline but not the pipeline itself, so that is
        // noted separately.
        note(GST_ELEMENT(top));
        GstIterator *elements = gst_bin_iterate_recurse(GST_BIN(top));
        GValue item = G_VALUE_INIT;
        bool done = false;
        while (!done) {
            switch (gst_iterator_next(elements, &item)) {
            case GST_ITERATOR_OK:
                note(GST_ELEMENT(g_value_get_object(&item)));
                g_value_reset(&item);
                break;
            case GST_ITERATOR_RESYNC:
                // The pipeline's contents changed during the walk. It starts again from the
                // beginning, so the notes so far are dropped to avoid listing an element twice.
                unstarted.clear();
                note(GST_ELEMENT(top));
                gst_iterator_resync(elements);
                break;
            // Both the normal end and an iterator error finish the walk.
            default:
                done = true;
                break;
            }
        }
        g_value_unset(&item);
        gst_iterator_free(elements);
    }
    gst_object_unref(top);
    return unstarted;
}

} // namespace TestCameraProvider
