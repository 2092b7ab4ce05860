#include "TestCameraProvider.h"

#include <gst/gst.h>

namespace {

struct ObkTestCamera
{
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

G_DEFINE_TYPE(ObkTestCamera, obk_test_camera, GST_TYPE_DEVICE)
G_DEFINE_TYPE(ObkTestCameraProvider, obk_test_camera_provider, GST_TYPE_DEVICE_PROVIDER)

GstElement *obk_test_camera_create_element(GstDevice *, const gchar *name)
{
    GstElement *source = gst_element_factory_make("videotestsrc", name);
    if (source) {
        g_object_set(source, "is-live", TRUE, nullptr);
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
    static const bool registered = gst_device_provider_register(nullptr, "obktestcameras", GST_RANK_PRIMARY,
                                                                obk_test_camera_provider_get_type());
    return registered;
}

} // namespace TestCameraProvider
