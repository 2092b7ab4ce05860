#include "FakeGstElements.h"

#include <QtCore/QByteArray>

#include <gst/gst.h>

#include <atomic>
#include <tuple>
#include <utility>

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

// The signaller: two string properties, nothing else.
enum { SIGNALLER_PROP_0, SIGNALLER_PROP_ENDPOINT, SIGNALLER_PROP_TOKEN };

struct Signaller
{
    GObject parent;
    gchar *endpoint;
    gchar *token;
};

void signallerSet(GObject *object, guint id, const GValue *value, GParamSpec *)
{
    auto *self = reinterpret_cast<Signaller *>(object);
    gchar **field = id == SIGNALLER_PROP_ENDPOINT ? &self->endpoint : &self->token;
    g_free(*field);
    *field = g_value_dup_string(value);
}

void signallerGet(GObject *object, guint id, GValue *value, GParamSpec *)
{
    auto *self = reinterpret_cast<Signaller *>(object);
    g_value_set_string(value, id == SIGNALLER_PROP_ENDPOINT ? self->endpoint : self->token);
}

void signallerFinalize(GObject *object)
{
    auto *self = reinterpret_cast<Signaller *>(object);
    g_free(self->endpoint);
    g_free(self->token);
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void signallerClassInit(gpointer klass, gpointer)
{
    GObjectClass *objectClass = G_OBJECT_CLASS(klass);
    objectClass->set_property = signallerSet;
    objectClass->get_property = signallerGet;
    objectClass->finalize = signallerFinalize;
    const auto flags = GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    g_object_class_install_property(objectClass, SIGNALLER_PROP_ENDPOINT,
                                    g_param_spec_string("whep-endpoint", "endpoint", "endpoint", nullptr, flags));
    g_object_class_install_property(objectClass, SIGNALLER_PROP_TOKEN, g_param_spec_string("auth-token", "token", "token", nullptr, flags));
}

GType signallerType()
{
    static GType type = [] {
        const GTypeInfo info = {sizeof(GObjectClass), nullptr, nullptr, signallerClassInit, nullptr, nullptr, sizeof(Signaller), 0,
                                nullptr, nullptr};
        return g_type_register_static(G_TYPE_OBJECT, "ObkFakeWhepSignaller", &info, GTypeFlags(0));
    }();
    return type;
}

// The source: a bin that owns one signaller and keeps the rest as plain values.
enum { WHEP_PROP_0, WHEP_PROP_SIGNALLER, WHEP_PROP_AUDIO, WHEP_PROP_VIDEO, WHEP_PROP_STUN, WHEP_PROP_RTX };

struct WhepSource
{
    GstBin parent;
    GObject *signaller;
    GValue audio;
    GValue video;
    gchar *stun;
    gboolean retransmission;
};

void whepSet(GObject *object, guint id, const GValue *value, GParamSpec *)
{
    auto *self = reinterpret_cast<WhepSource *>(object);
    switch (id) {
    case WHEP_PROP_AUDIO:
    case WHEP_PROP_VIDEO:
        g_value_copy(value, id == WHEP_PROP_AUDIO ? &self->audio : &self->video);
        break;
    case WHEP_PROP_STUN:
        g_free(self->stun);
        self->stun = g_value_dup_string(value);
        break;
    case WHEP_PROP_RTX:
        self->retransmission = g_value_get_boolean(value);
        break;
    default:
        break;
    }
}

void whepGet(GObject *object, guint id, GValue *value, GParamSpec *)
{
    auto *self = reinterpret_cast<WhepSource *>(object);
    switch (id) {
    case WHEP_PROP_SIGNALLER:
        g_value_set_object(value, self->signaller);
        break;
    case WHEP_PROP_AUDIO:
    case WHEP_PROP_VIDEO:
        g_value_copy(id == WHEP_PROP_AUDIO ? &self->audio : &self->video, value);
        break;
    case WHEP_PROP_STUN:
        g_value_set_string(value, self->stun);
        break;
    case WHEP_PROP_RTX:
        g_value_set_boolean(value, self->retransmission);
        break;
    default:
        break;
    }
}

void whepFinalize(GObject *object)
{
    auto *self = reinterpret_cast<WhepSource *>(object);
    g_object_unref(self->signaller);
    g_value_unset(&self->audio);
    g_value_unset(&self->video);
    g_free(self->stun);
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void whepClassInit(gpointer klass, gpointer)
{
    GObjectClass *objectClass = G_OBJECT_CLASS(klass);
    objectClass->set_property = whepSet;
    objectClass->get_property = whepGet;
    objectClass->finalize = whepFinalize;
    const auto flags = GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    g_object_class_install_property(objectClass, WHEP_PROP_SIGNALLER,
                                    g_param_spec_object("signaller", "signaller", "signaller", G_TYPE_OBJECT,
                                                        GParamFlags(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS)));
    for (const auto &[id, name] : {std::pair{WHEP_PROP_AUDIO, "audio-codecs"}, std::pair{WHEP_PROP_VIDEO, "video-codecs"}}) {
        g_object_class_install_property(objectClass, id,
                                        gst_param_spec_array(name, name, name,
                                                             g_param_spec_string("codec", "codec", "codec", nullptr, flags), flags));
    }
    g_object_class_install_property(objectClass, WHEP_PROP_STUN, g_param_spec_string("stun-server", "stun", "stun", nullptr, flags));
    g_object_class_install_property(objectClass, WHEP_PROP_RTX,
                                    g_param_spec_boolean("do-retransmission", "rtx", "rtx", FALSE, flags));
    gst_element_class_set_static_metadata(GST_ELEMENT_CLASS(klass), "fake whep", "Source/Network/WebRTC", "stand-in", "Orbisk tests");
}

void whepInit(GTypeInstance *instance, gpointer)
{
    auto *self = reinterpret_cast<WhepSource *>(instance);
    self->signaller = G_OBJECT(g_object_new(signallerType(), nullptr));
    g_value_init(&self->audio, GST_TYPE_ARRAY);
    g_value_init(&self->video, GST_TYPE_ARRAY);
    self->stun = nullptr;
    self->retransmission = FALSE;
}

// The slow decoders: a bin of "identity sleep-time" and the libav decoder, ghosted.
struct SlowDecoder
{
    const char *factory;
    const char *decoder;
    const char *sinkCaps;
    const char *typeName;
    std::atomic<unsigned> sleepUs{0};
    std::atomic<int> made{0};
};

SlowDecoder slowH264{"obkslowh264dec", "avdec_h264", "video/x-h264, alignment=(string)au", "ObkSlowH264Decoder"};
SlowDecoder slowH265{"obkslowh265dec", "avdec_h265", "video/x-h265, alignment=(string)au", "ObkSlowH265Decoder"};

void slowDecoderClassInit(gpointer klass, gpointer data)
{
    const auto *slow = static_cast<const SlowDecoder *>(data);
    auto *elementClass = GST_ELEMENT_CLASS(klass);
    for (const auto &[name, direction, text] : {std::tuple{"sink", GST_PAD_SINK, slow->sinkCaps}, std::tuple{"src", GST_PAD_SRC, "video/x-raw"}}) {
        GstCaps *caps = gst_caps_from_string(text);
        gst_element_class_add_pad_template(elementClass, gst_pad_template_new(name, direction, GST_PAD_ALWAYS, caps));
        gst_caps_unref(caps);
    }
    gst_element_class_set_static_metadata(elementClass, "slow decoder", "Codec/Decoder/Video", "a libav decoder held back on every frame",
                                          "Orbisk tests");
}

void addGhost(GstElement *bin, GstElement *inner, const char *name)
{
    GstPad *target = gst_element_get_static_pad(inner, name);
    GstPadTemplate *padTemplate = gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(bin), name);
    gst_element_add_pad(bin, gst_ghost_pad_new_from_template(name, target, padTemplate));
    gst_object_unref(target);
}

SlowDecoder &slowDecoderOf(GstElement *bin)
{
    return G_TYPE_FROM_INSTANCE(bin) == g_type_from_name(slowH265.typeName) ? slowH265 : slowH264;
}

void slowDecoderInit(GTypeInstance *instance, gpointer)
{
    auto *bin = GST_ELEMENT(instance);
    SlowDecoder &slow = slowDecoderOf(bin);
    GstElement *delay = gst_element_factory_make("identity", nullptr);
    GstElement *decoder = gst_element_factory_make(slow.decoder, nullptr);
    if (!delay || !decoder) {
        return;
    }
    g_object_set(delay, "sleep-time", guint(slow.sleepUs.load()), nullptr);
    gst_bin_add_many(GST_BIN(bin), delay, decoder, nullptr);
    gst_element_link(delay, decoder);
    addGhost(bin, delay, "sink");
    addGhost(bin, decoder, "src");
    ++slow.made;
}

bool registerSlowDecoder(SlowDecoder &slow, unsigned sleepUs, unsigned rank)
{
    slow.sleepUs = sleepUs;
    if (!g_type_from_name(slow.typeName)) {
        const GTypeInfo info = {sizeof(GstBinClass), nullptr, nullptr, slowDecoderClassInit, nullptr, &slow, sizeof(GstBin), 0,
                                slowDecoderInit, nullptr};
        g_type_register_static(GST_TYPE_BIN, slow.typeName, &info, GTypeFlags(0));
    }
    if (GstElementFactory *existing = gst_element_factory_find(slow.factory)) {
        gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(existing), rank);
        gst_object_unref(existing);
        return true;
    }
    return gst_element_register(nullptr, slow.factory, rank, g_type_from_name(slow.typeName));
}

} // namespace

namespace FakeGstElements {

bool registerSlowH264Decoder(unsigned sleepUs, unsigned rank)
{
    return registerSlowDecoder(slowH264, sleepUs, rank);
}

bool registerSlowH265Decoder(unsigned sleepUs, unsigned rank)
{
    return registerSlowDecoder(slowH265, sleepUs, rank);
}

int slowH264DecodersMade()
{
    return slowH264.made.load();
}

int slowH265DecodersMade()
{
    return slowH265.made.load();
}

bool registerWhepStandIn()
{
    static GType type = [] {
        const GTypeInfo info = {sizeof(GstBinClass), nullptr, nullptr, whepClassInit, nullptr, nullptr, sizeof(WhepSource), 0,
                                whepInit, nullptr};
        return g_type_register_static(GST_TYPE_BIN, "ObkFakeWhepClientSrc", &info, GTypeFlags(0));
    }();
    return gst_element_register(nullptr, "whepclientsrc", GST_RANK_NONE, type);
}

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
