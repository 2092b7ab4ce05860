#include "FakeGstElements.h"

#include <QtCore/QByteArray>

#include <gst/gst.h>

namespace {

struct Metadata
{
    QByteArray klass;
    QByteArray description;
};

void classInit(gpointer klass, gpointer data)
{
    const auto *metadata = static_cast<const Metadata *>(data);
    gst_element_class_set_static_metadata(GST_ELEMENT_CLASS(klass), "fake", metadata->klass.constData(),
                                          metadata->description.constData(), "Orbisk tests");
}

} // namespace

namespace FakeGstElements {

bool registerFactory(const char *name, const char *klass, const char *description, unsigned rank)
{
    const QByteArray typeName = QByteArray("ObkFake_") + QByteArray(name).replace('-', '_');
    GType type = g_type_from_name(typeName.constData());
    if (!type) {
        // Lives for the process, as GType class data must.
        auto *metadata = new Metadata{klass, description};
        const GTypeInfo info = {sizeof(GstElementClass), nullptr, nullptr, classInit, nullptr, metadata,
                                sizeof(GstElement), 0, nullptr, nullptr};
        type = g_type_register_static(GST_TYPE_ELEMENT, typeName.constData(), &info, GTypeFlags(0));
    }
    return gst_element_register(nullptr, name, rank, type);
}

} // namespace FakeGstElements
