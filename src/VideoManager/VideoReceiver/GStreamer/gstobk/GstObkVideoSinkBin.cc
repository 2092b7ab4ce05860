/*
 * Builds a GStreamer bin that wraps the inner video sink behind a single ghost "sink" pad.
 * Construction drives everything: the instance init sets defaults, GObject applies the
 * construct-only properties, then setup() makes the sink and format filter and hands them to one
 * of two wiring functions. Those add, link and ghost the elements through ChainBuilder, which
 * rolls back on failure, and they store the element pointers in the instance after success. A null
 * qvideosink therefore marks a bin that could not be built, and changeState() turns it into a
 * state-change error. Later writes to the sink timing properties are kept in the bin and forwarded
 * to the inner sink.
 */
#include "GstObkVideoSinkBin.h"

#include "VideoManager/VideoReceiver/GStreamer/HwBuffers/HwAllocation.h"
#include "VideoManager/VideoReceiver/GStreamer/HwBuffers/HwFormatTable.h"

#include <atomic>

GST_DEBUG_CATEGORY_EXTERN(gst_obk_debug);
#define GST_CAT_DEFAULT gst_obk_debug

// The values double as indexes into the props array in class init, so both lists must keep the
// same order. GObject reserves id 0, and N_PROPS comes out as 7 for six real properties.
enum { PROP_0, PROP_GPU_ZEROCOPY, PROP_CONVERSION_ELEMENT, PROP_DISABLE_PAR, PROP_SYNC, PROP_QOS, PROP_PROCESSING_DEADLINE, N_PROPS };

// Generates the type code and the parent_class pointer used for chaining up, and expects the
// class_init and init functions further down under exactly these name prefixes.
G_DEFINE_FINAL_TYPE(GstObkVideoSinkBin, gst_obk_video_sink_bin, GST_TYPE_BIN)

namespace {

// Process-wide switch, shared by all bins. It is read once per bin, in setup(), so a change has no
// effect on a bin that already exists.
std::atomic<bool> forceGpuChain{false};
// In nanoseconds, the unit of the processing-deadline property: 20,000,000 ns is 20 ms. Used both
// as the property's declared default and as the instance's starting value, which keeps the two in
// agreement.
constexpr guint64 defaultDeadline = 20000000;

// Adds in order; on failure takes the added ones out again, newest first.
class ChainBuilder
{
public:
    explicit ChainBuilder(GstBin *bin)
        : _bin(bin)
    {
    }
    bool add(GstElement *element)
    {
        // The element is recorded after the bin has accepted it, so undo() removes nothing that
        // this builder did not add.
        if (!gst_bin_add(_bin, element)) {
            return false;
        }
        _added.prepend(element);
        return true;
    }
    // Exposes the sink pad of the chain's first element as the bin's own "sink" pad. Both wiring
    // functions call it last, after linking, so the bin gets no input pad until the chain behind
    // it is complete.
    bool ghost(GstElement *first)
    {
        GstPad *target = gst_element_get_static_pad(first, "sink");
        GstPad *ghostPad = target ? gst_ghost_pad_new("sink", target) : nullptr;
        if (target) {
            // The ghost pad keeps its own hold on the target, so the reference from the pad lookup
            // can go at once.
            gst_object_unref(target);
        }
        if (!ghostPad || !gst_element_add_pad(GST_ELEMENT(_bin), ghostPad)) {
            return false;
        }
        _ghost = ghostPad;
        return true;
    }
    // Takes the ghost pad off first, while its target still exists, then the elements. Removing an
    // element drops the bin's reference: a conversion element or PAR filter is freed here, whereas
    // the sink and format filter survive on the references held by setup().
    void undo()
    {
        if (_ghost) {
            gst_element_remove_pad(GST_ELEMENT(_bin), _ghost);
        }
        for (GstElement *element : _added) {
            gst_bin_remove(_bin, element);
        }
        _added.clear();
    }

private:
    GstBin *_bin;
    QList<GstElement *> _added;
    GstPad *_ghost = nullptr;
};

// Picks the converter in order of preference: the configured override, then the SoC converters,
// then videoconvert. An override whose factory is missing is not fatal; the search simply goes on.
// The result is null when videoconvert cannot be made either, and the caller must check for that.
// The returned reference is floating, so adding the element to a bin hands it over.
GstElement *makeConversionElement(GstObkVideoSinkBin *self)
{
    GST_OBJECT_LOCK(self);
    // Copies the string under the object lock so that the lock is not held while factories are
    // loaded and elements created.
    gchar *override = g_strdup(self->conversionElement);
    GST_OBJECT_UNLOCK(self);
    GstElement *element = nullptr;
    if (override && *override) {
        element = gst_element_factory_make(override, nullptr);
        if (element) {
            GST_INFO_OBJECT(self, "Using conversion-element override '%s'", override);
        } else {
            GST_WARNING_OBJECT(self, "conversion-element='%s' factory missing — falling through to defaults", override);
        }
    }
    g_free(override);
    for (const char *name : {"imxvideoconvert_g2d", "nvvidconv"}) {
        // The test on element comes first, so once an override or an earlier name has succeeded
        // the remaining names are skipped without creating anything.
        if (!element && (element = gst_element_factory_make(name, nullptr))) {
            GST_INFO_OBJECT(self, "Using SoC conversion element '%s'", name);
        }
    }
    if (!element) {
        element = gst_element_factory_make("videoconvert", nullptr);
    }
    return element;
}

bool setFilterCaps(GstElement *filter, const QByteArray &text)
{
    GstCaps *caps = gst_caps_from_string(text.constData());
    if (!caps) {
        return false;
    }
    // The filter's property takes its own reference to the caps, so the local one is released
    // right after.
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    return true;
}

// Builds conversion → optional PAR filter → format filter → sink. Elements are added before they
// are linked because linking needs them under a common parent. The instance pointers are assigned
// at the very end, so a failed attempt leaves them null.
bool wireCpuPath(GstObkVideoSinkBin *self, GstElement *sink, GstElement *formatFilter)
{
    ChainBuilder chain(GST_BIN(self));
    if (!chain.add(sink)) {
        GST_ERROR_OBJECT(self, "Failed to add obkqvideosink CPU sink element to bin");
        return false;
    }
    if (!chain.add(formatFilter)) {
        GST_ERROR_OBJECT(self, "Failed to add obkqvideosink CPU capsfilter element to bin");
        chain.undo();
        return false;
    }
    GstElement *conversion = makeConversionElement(self);
    if (!conversion || !chain.add(conversion)) {
        GST_ERROR_OBJECT(self, "Failed to create video conversion element");
        if (conversion) {
            gst_object_unref(gst_object_ref_sink(conversion));
        }
        chain.undo();
        return false;
    }
    // Failure here ends the build: a capsfilter without caps lets everything through, and the sink
    // would no longer be limited to the formats in HwBuffers::formatList().
    if (!setFilterCaps(formatFilter, "video/x-raw, format=" + HwBuffers::formatList())) {
        GST_ERROR_OBJECT(self, "gst_caps_from_string() returned NULL for CPU caps");
        chain.undo();
        return false;
    }
    // Stays null when PAR filtering is disabled or the filter could not be added. Either way the
    // chain is still built, just without this stage.
    GstElement *parFilter = nullptr;
    if (!self->disablePar) {
        parFilter = gst_element_factory_make("capsfilter", "obk-par-filter");
        if (!parFilter || !chain.add(parFilter)) {
            GST_WARNING_OBJECT(self, "capsfilter factory missing — PAR normalization disabled");
            if (parFilter) {
                gst_object_unref(gst_object_ref_sink(parFilter));
            }
            parFilter = nullptr;
        } else {
            setFilterCaps(parFilter, "video/x-raw, pixel-aspect-ratio=(fraction)1/1");
        }
    }
    // With a PAR filter four elements are linked, otherwise three. The test below short-circuits,
    // so no ghost pad is attempted on a chain that failed to link.
    const bool linked = parFilter ? gst_element_link_many(conversion, parFilter, formatFilter, sink, nullptr)
                                  : gst_element_link_many(conversion, formatFilter, sink, nullptr);
    if (!linked || !chain.ghost(conversion)) {
        GST_ERROR_OBJECT(self, "Failed to link/ghost CPU path");
        chain.undo();
        return false;
    }
    self->conversion = conversion;
    self->parFilter = parFilter;
    self->formatFilter = formatFilter;
    self->qvideosink = sink;
    GST_INFO_OBJECT(self, "Using obkqvideosink CPU path (videoconvert%s → caps → obkqvideosink → QVideoSink)",
                    parFilter ? " → PAR=1/1" : "");
    return true;
}

// Links just the format filter and the sink. With no converter in between, upstream itself must
// deliver one of the listed formats, or negotiation fails. The instance's conversion and parFilter
// pointers stay null on this path.
bool wireGpuPath(GstObkVideoSinkBin *self, GstElement *sink, GstElement *formatFilter)
{
    ChainBuilder chain(GST_BIN(self));
    if (!chain.add(sink)) {
        GST_ERROR_OBJECT(self, "Failed to add obkqvideosink GPU sink element to bin");
        return false;
    }
    if (!chain.add(formatFilter)) {
        GST_ERROR_OBJECT(self, "Failed to add obkqvideosink GPU capsfilter element to bin");
        chain.undo();
        return false;
    }
    // No zero-copy tier here: only system memory is offered, never GLMemory.
    if (!setFilterCaps(formatFilter, "video/x-raw, format=" + HwBuffers::formatList())) {
        GST_ERROR_OBJECT(self, "gst_caps_from_string() returned NULL for GPU caps");
        chain.undo();
        return false;
    }
    // The Direct3D 11 upload and conversion exist on Windows only.
    if (!gst_element_link(formatFilter, sink) || !chain.ghost(formatFilter)) {
        GST_ERROR_OBJECT(self, "Failed to link/ghost obkqvideosink (GPU path, d3d11 convert unavailable)");
        chain.undo();
        return false;
    }
    self->formatFilter = formatFilter;
    self->qvideosink = sink;
    GST_INFO_OBJECT(self, "Using obkqvideosink GPU path (native memory passthrough)");
    return true;
}

// Runs as the GObject constructed hook, after the construct-only properties are set, which is why
// the choice of chain can depend on them. The hook cannot return an error, so a failure is logged
// and leaves qvideosink null for changeState() to report.
void setup(GObject *object)
{
    G_OBJECT_CLASS(gst_obk_video_sink_bin_parent_class)->constructed(object);
    auto *self = GST_OBK_VIDEO_SINK_BIN(object);
    GstElement *sink = gst_element_factory_make_full("obkqvideosink", "name", "obkqvideosink", "gpu-zerocopy", self->gpuZerocopy,
                                                     nullptr);
    if (!sink) {
        GST_ERROR_OBJECT(self, "Failed to create obkqvideosink element");
        return;
    }
    // sync, qos and processing-deadline are not construct properties, so at this point they still
    // hold the defaults from instance init. Pushing them makes the inner sink start with the bin's
    // values instead of its own; values given at creation arrive afterwards through setProperty().
    g_object_set(sink, "active", TRUE, "sync", self->sync, "qos", self->qos, "processing-deadline", self->processingDeadline, nullptr);
    GstElement *formatFilter = gst_element_factory_make("capsfilter", "obk-format-filter");
    if (!formatFilter) {
        GST_ERROR_OBJECT(self, "Failed to create capsfilter for obkqvideosink");
        gst_object_unref(gst_object_ref_sink(sink));
        return;
    }
    // Turns the floating references into real ones owned by this function. They keep both elements
    // alive through a rollback in the wiring functions, and the matching unrefs below then free
    // them; after success the bin's own references remain.
    gst_object_ref_sink(sink);
    gst_object_ref_sink(formatFilter);
    bool wired = false;
    // Both conditions are needed: the property on this bin and the process-wide switch. With the
    // property alone, the CPU chain is used.
    if (self->gpuZerocopy && forceGpuChain.load()) {
        wired = wireGpuPath(self, sink, formatFilter);
    } else {
        if (self->gpuZerocopy) {
            GST_INFO_OBJECT(self, "gpu-zerocopy requested, but this build has no GPU zero-copy tier: using the CPU chain");
        }
        wired = wireCpuPath(self, sink, formatFilter);
    }
    if (wired) {
        // Decoders ask the sink's pad how to allocate; the answer is ours, not the base sink's.
        if (GstPad *pad = gst_element_get_static_pad(sink, "sink")) {
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, HwBuffers::queryProbe, nullptr, nullptr);
            gst_object_unref(pad);
        }
    }
    gst_object_unref(sink);
    gst_object_unref(formatFilter);
    if (!wired) {
        self->qvideosink = nullptr;
        self->formatFilter = nullptr;
    }
}

void setProperty(GObject *object, guint id, const GValue *value, GParamSpec *spec)
{
    auto *self = GST_OBK_VIDEO_SINK_BIN(object);
    switch (id) {
    case PROP_GPU_ZEROCOPY:
        self->gpuZerocopy = g_value_get_boolean(value);
        break;
    case PROP_CONVERSION_ELEMENT:
        // The lock covers the free and the replacement together, so a reader that takes it cannot
        // see a freed string.
        GST_OBJECT_LOCK(self);
        g_free(self->conversionElement);
        self->conversionElement = g_value_dup_string(value);
        GST_OBJECT_UNLOCK(self);
        break;
    case PROP_DISABLE_PAR:
        self->disablePar = g_value_get_boolean(value);
        break;
    case PROP_SYNC:
    case PROP_QOS:
    case PROP_PROCESSING_DEADLINE:
        if (id == PROP_SYNC) {
            self->sync = g_value_get_boolean(value);
        } else if (id == PROP_QOS) {
            self->qos = g_value_get_boolean(value);
        } else {
            self->processingDeadline = g_value_get_uint64(value);
        }
        // Before the sink exists, after a failed build or after dispose there is nothing to
        // forward to, and the value is just stored. Forwarding goes by the property's own name, so
        // the bin and the inner sink must use identical names.
        if (self->qvideosink) {
            g_object_set_property(G_OBJECT(self->qvideosink), g_param_spec_get_name(spec), value);
        }
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        break;
    }
}

void getProperty(GObject *object, guint id, GValue *value, GParamSpec *spec)
{
    auto *self = GST_OBK_VIDEO_SINK_BIN(object);
    switch (id) {
    case PROP_GPU_ZEROCOPY:
        g_value_set_boolean(value, self->gpuZerocopy);
        break;
    case PROP_CONVERSION_ELEMENT:
        GST_OBJECT_LOCK(self);
        // g_value_set_string() copies, so the caller's value stays valid after the lock is
        // released.
        g_value_set_string(value, self->conversionElement);
        GST_OBJECT_UNLOCK(self);
        break;
    case PROP_DISABLE_PAR:
        g_value_set_boolean(value, self->disablePar);
        break;
    case PROP_SYNC:
        g_value_set_boolean(value, self->sync);
        break;
    case PROP_QOS:
        g_value_set_boolean(value, self->qos);
        break;
    case PROP_PROCESSING_DEADLINE:
        g_value_set_uint64(value, self->processingDeadline);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        break;
    }
}

// The element pointers are borrowed from the bin, so they are cleared without an unref, and before
// the parent's dispose releases the children they point to. GObject may run dispose more than
// once; g_clear_pointer() makes the repeat harmless by nulling the string.
void dispose(GObject *object)
{
    auto *self = GST_OBK_VIDEO_SINK_BIN(object);
    self->conversion = self->qvideosink = self->formatFilter = self->parFilter = nullptr;
    g_clear_pointer(&self->conversionElement, g_free);
    G_OBJECT_CLASS(gst_obk_video_sink_bin_parent_class)->dispose(object);
}

GstStateChangeReturn changeState(GstElement *element, GstStateChange transition)
{
    auto *self = GST_OBK_VIDEO_SINK_BIN(element);
    // Checked on the first step out of NULL, so a bin that failed to build can be created and held
    // but not started. Posting an element error also puts the cause on the pipeline's bus.
    if (transition == GST_STATE_CHANGE_NULL_TO_READY && !self->qvideosink) {
        GST_ELEMENT_ERROR(self, RESOURCE, NOT_FOUND, ("obkvideosinkbin construction failed; cannot transition to READY"),
                          ("see prior GST_ERROR messages from this element for the underlying cause"));
        return GST_STATE_CHANGE_FAILURE;
    }
    return GST_ELEMENT_CLASS(gst_obk_video_sink_bin_parent_class)->change_state(element, transition);
}

} // namespace

static void gst_obk_video_sink_bin_class_init(GstObkVideoSinkBinClass *klass)
{
    GObjectClass *objectClass = G_OBJECT_CLASS(klass);
    objectClass->set_property = setProperty;
    objectClass->get_property = getProperty;
    objectClass->dispose = dispose;
    objectClass->constructed = setup;
    const auto rw = GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    const auto construct = GParamFlags(rw | G_PARAM_CONSTRUCT_ONLY);
    GParamSpec *props[N_PROPS] = {
        nullptr,
        g_param_spec_boolean("gpu-zerocopy", "GPU zero-copy", "Enable the platform GPU zero-copy path. Construct-only.", FALSE, construct),
        g_param_spec_string("conversion-element", "Conversion element factory",
                            "Factory name to use for the CPU branch's color conversion. Empty/NULL = auto-probe.", nullptr, construct),
        g_param_spec_boolean("disable-par", "Disable PAR=1/1 capsfilter",
                             "Skip the pixel-aspect-ratio=1/1 capsfilter on the CPU branch (workaround for v4l2 drivers without "
                             "VIDIOC_CROPCAP). Construct-only.",
                             FALSE, construct),
        g_param_spec_boolean("sync", "Sync", "Proxied to the inner basesink: sync rendering to the clock.", FALSE, rw),
        g_param_spec_boolean("qos", "QoS", "Proxied to the inner basesink: generate QoS events upstream.", FALSE, rw),
        g_param_spec_uint64("processing-deadline", "Processing deadline",
                            "Proxied to the inner basesink: maximum buffer processing time in nanoseconds.", 0, G_MAXUINT64,
                            defaultDeadline, rw),
    };
    g_object_class_install_properties(objectClass, N_PROPS, props);

    GstElementClass *elementClass = GST_ELEMENT_CLASS(klass);
    elementClass->change_state = changeState;
    gst_element_class_set_static_metadata(elementClass, "OBK Video Sink Bin", "Sink/Video/Bin", "QVideoSink-based video sink for Orbisk",
                                          "Orbisk team");
    // The template accepts raw video with any memory feature. The real limits come from the chain,
    // since the ghost pad answers caps queries through its target.
    static GstStaticPadTemplate sinkTemplate =
        GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw(ANY)"));
    gst_element_class_add_static_pad_template(elementClass, &sinkTemplate);
}

// Runs before any property is set, so these are the values that construct-only properties then
// overwrite.
static void gst_obk_video_sink_bin_init(GstObkVideoSinkBin *self)
{
    self->conversion = self->qvideosink = self->formatFilter = self->parFilter = nullptr;
    self->gpuZerocopy = self->disablePar = self->sync = self->qos = FALSE;
    self->conversionElement = nullptr;
    self->processingDeadline = defaultDeadline;
}

// Returns a new reference that the caller must release, or null if the build failed or the bin has
// been disposed.
GstElement *gst_obk_video_sink_bin_get_qvideosink(GstObkVideoSinkBin *self)
{
    g_return_val_if_fail(GST_IS_OBK_VIDEO_SINK_BIN(self), nullptr);
    return self->qvideosink ? GST_ELEMENT(gst_object_ref(self->qvideosink)) : nullptr;
}

// Must be called before a bin is created to affect it, and matters just for bins created with
// gpu-zerocopy set.
void gst_obk_video_sink_bin_force_gpu_chain(gboolean force)
{
    forceGpuChain = force;
}
