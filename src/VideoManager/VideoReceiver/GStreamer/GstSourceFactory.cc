/*
 * Builds a bin that receives video from a URI and hands it on, still encoded, through ghost pads.
 * create() picks the source element by the URI's scheme, adds a parser or, for WHEP, a caps
 * filter, and links the two: at once where the source already has a pad, otherwise from a
 * "pad-added" handler on the source's threads. That handler works from a context stored on the
 * element it links to. Where parsebin is the parser, the bin has no source pad when create()
 * returns; wrapWithGhostPad() adds it once parsebin has recognised the stream.
 */
#include "GstSourceFactory.h"

#include "GStreamerLogging.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QUrl>

#include <mutex>

#include <gst/gst.h>
#include <gst/rtsp/gstrtspurl.h>

OBK_LOGGING_CATEGORY(GstSourceFactoryLog, "Video.GStreamer.GstSourceFactory")

namespace GStreamer::SourceFactory {
namespace {

// Key the context is stored under on the target element. Storing a second context there would free
// the first while its signal handler still held the pointer, so a target takes one dynamic link
// only.
constexpr char dynamicLinkKey[] = "obk-dynamic-link-ctx";

// What a "pad-added" handler needs to finish a link that can only be made once data flows.
struct DynamicLinkContext
{
    // Borrowed without a reference: the context is stored on this very element, and a reference
    // from here would keep both alive for ever.
    GstElement *target = nullptr;
    // A copy, because the handlers run long after create() has returned and the caller's object
    // may be gone.
    Config config;
    int latencyMs = 0;
    // False for RTSP and WHEP, whose source elements do their own jitter buffering; a second
    // buffer would only add its latency again.
    bool jitterBufferAllowed = false;
    // Held by each handler call: sources add pads from their own streaming threads, and two
    // video pads at once must not both find the target free. It also hands the fields over
    // from the thread that made the context (GLib's signal lock is invisible to race checkers).
    std::mutex mutex;
};

// Ties an RTP encoding name to the depayloader for it and to the caps required of that
// depayloader's output.
struct Recipe
{
    const char *encoding;
    const char *depayloader;
    const char *caps;
};

// The last two entries are two names for one codec. The caps ask for whole access units in
// length-prefixed form; the change to byte-stream comes after parsebin, in wrapWithGhostPad().
constexpr Recipe recipes[] = {
    {"H264", "rtph264depay", "video/x-h264, stream-format=(string)avc, alignment=(string)au"},
    {"H265", "rtph265depay", "video/x-h265, stream-format=(string)hvc1, alignment=(string)au"},
    {"HEVC", "rtph265depay", "video/x-h265, stream-format=(string)hvc1, alignment=(string)au"},
};

// Udp is H.264 in RTP and Udp265 is H.265 in RTP. MpegTs arrives over UDP too, but as a plain
// transport stream, and Tcp is also taken to carry a transport stream.
enum class Scheme { Rtsp, Udp, Udp265, MpegTs, Tcp, Whep };

QByteArray encodedWithoutUserInfo(const QUrl &url)
{
    return url.toEncoded(QUrl::RemoveUserInfo | QUrl::FullyEncoded);
}

void setupJitterBuffer(GstElement *jitterBuffer, const Config &config, int latencyMs)
{
    // The casts are needed: g_object_set() is variadic and reads each argument with the width of
    // the property's type. Only mode 1 drops old packets once the buffer exceeds its latency. Mode
    // 0 does not reach this function, since the callers then make no buffer at all.
    g_object_set(jitterBuffer, "latency", guint(latencyMs), "do-lost", TRUE, "do-retransmission", gboolean(config.retransmission),
                 "drop-on-latency", gboolean(config.mode == 1), nullptr);
    if (config.retransmission) {
        // The delay is in milliseconds. The low retry limit keeps a poor link from filling up with
        // repeated requests for packets it has lost.
        g_object_set(jitterBuffer, "rtx-delay", 25, "rtx-max-retries", 1, nullptr);
    }
}

GstElement *makeRtspSource(const QUrl &url, const QString &scheme, const Config &config, int latencyMs)
{
    const QByteArray utf8 = url.toString(QUrl::FullyEncoded).toUtf8();
    GstRTSPUrl *parsed = nullptr;
    // The parse serves only as a check, and its result is thrown away: rtspsrc gets the URL as
    // text and parses it again. A URL that parses but names no host is turned down here too.
    const bool valid = gst_uri_is_valid(utf8.constData()) && gst_rtsp_url_parse(utf8.constData(), &parsed) == GST_RTSP_OK
                       && parsed && parsed->host && parsed->host[0];
    if (parsed) {
        gst_rtsp_url_free(parsed);
    }
    if (!valid) {
        qCCritical(GstSourceFactoryLog) << "Invalid RTSP URI:" << loggableUri(url.toString());
        return nullptr;
    }
    GstElement *source = gst_element_factory_make("rtspsrc", "source");
    if (!source) {
        qCCritical(GstSourceFactoryLog) << "gst_element_factory_make('rtspsrc') failed";
        return nullptr;
    }
    // GstRTSPLowerTrans: UDP 1, TCP 4.
    const guint protocols = scheme == QLatin1String("rtspt") ? 4 : 5;
    // Credentials go to their own properties only, so "location" never holds them.
    g_object_set(source, "location", encodedWithoutUserInfo(url).constData(), "latency", guint(latencyMs), "do-rtcp", TRUE,
                 "do-retransmission", gboolean(config.retransmission), "tcp-timeout", guint64(5000000), "udp-reconnect", TRUE,
                 "drop-on-latency", gboolean(config.mode != 2), "retry", guint(3), nullptr);
    // A flags property can be set from its number written as text, which spares the code the flags
    // type. "rtspt" gives "4", TCP alone; other RTSP schemes give 1 + 4 = "5", so rtspsrc can try
    // UDP and fall back on TCP.
    gst_util_set_object_arg(G_OBJECT(source), "protocols", QByteArray::number(protocols).constData());
    // Decoded first, because a URL has to write "@" in a password as "%40" and the server expects
    // the real character. A password without a user name is not passed on.
    if (!url.userName().isEmpty()) {
        g_object_set(source, "user-id", url.userName(QUrl::FullyDecoded).toUtf8().constData(), "user-pw",
                     url.password(QUrl::FullyDecoded).toUtf8().constData(), nullptr);
    }
    return source;
}

GstElement *makeTcpSource(const QUrl &url)
{
    const int port = url.port();
    // QUrl::port() gives -1 when the URL names no port, so this check catches a missing port as
    // well as one out of range.
    if (port < 1 || port > 65535) {
        qCCritical(GstSourceFactoryLog) << "Invalid TCP port" << port << "in" << loggableUri(url.toString());
        return nullptr;
    }
    if (url.host().isEmpty()) {
        qCCritical(GstSourceFactoryLog) << "Missing host in TCP URI" << loggableUri(url.toString());
        return nullptr;
    }
    GstElement *source = gst_element_factory_make("tcpclientsrc", "source");
    if (!source) {
        qCCritical(GstSourceFactoryLog) << "gst_element_factory_make('tcpclientsrc') failed";
        return nullptr;
    }
    g_object_set(source, "host", url.host().toUtf8().constData(), "port", port, nullptr);
    return source;
}

GstElement *makeUdpSource(const QUrl &url, Scheme scheme)
{
    const int port = url.port();
    if (port < 1 || port > 65535) {
        qCCritical(GstSourceFactoryLog) << "Invalid UDP port" << port << "in" << loggableUri(url.toString());
        return nullptr;
    }
    GstCaps *caps = nullptr;
    // RTP packets do not say which codec they carry, so the caps have to. The clock rate lets a
    // jitter buffer turn RTP timestamps into time: 90000 ticks are one second. A transport stream
    // describes itself and goes without caps.
    if (scheme != Scheme::MpegTs) {
        const char *text = scheme == Scheme::Udp
                               ? "application/x-rtp, media=(string)video, clock-rate=(int)90000, encoding-name=(string)H264"
                               : "application/x-rtp, media=(string)video, clock-rate=(int)90000, encoding-name=(string)H265";
        caps = gst_caps_from_string(text);
        if (!caps) {
            qCCritical(GstSourceFactoryLog) << "gst_caps_from_string() failed";
            return nullptr;
        }
    }
    GstElement *source = gst_element_factory_make("udpsrc", "source");
    if (!source) {
        qCCritical(GstSourceFactoryLog) << "gst_element_factory_make('udpsrc') failed";
        // The caps were made before the element, so this exit has to give them back.
        if (caps) {
            gst_caps_unref(caps);
        }
        return nullptr;
    }
    // udpsrc accepts only the "udp" scheme, so "udp265" and "mpegts" are rewritten, with host and
    // port kept.
    QUrl udpUrl(url);
    udpUrl.setScheme(QStringLiteral("udp"));
    // Asks the system for a receive buffer of 8388608 bytes (8 MiB), so that the burst of packets
    // of a large key frame is less likely to overflow it. The system may grant less.
    g_object_set(source, "uri", encodedWithoutUserInfo(udpUrl).constData(), "buffer-size", 8388608, nullptr);
    if (caps) {
        g_object_set(source, "caps", caps, nullptr);
        gst_caps_unref(caps);
    }
    return source;
}

// Fills a property of GStreamer's array type, which takes a GValue built by hand. An empty list
// gives an empty array, not an unset property.
void setStringArray(GObject *object, const char *property, std::initializer_list<const char *> items)
{
    GValue array = G_VALUE_INIT;
    gst_value_array_init(&array, guint(items.size()));
    for (const char *item : items) {
        GValue value = G_VALUE_INIT;
        g_value_init(&value, G_TYPE_STRING);
        g_value_set_string(&value, item);
        // Takes over the contents of `value`, so it must not be unset afterwards; only the array
        // is, once the property has been set.
        gst_value_array_append_and_take_value(&array, &value);
    }
    g_object_set_property(object, property, &array);
    g_value_unset(&array);
}

GstElement *makeWhepSource(const QUrl &url, const Config &config)
{
    GstElement *source = gst_element_factory_make("whepclientsrc", "source");
    if (!source) {
        qCCritical(GstSourceFactoryLog) << "gst_element_factory_make('whepclientsrc') failed - the 'rswebrtc' plugin ships on desktop only";
        return nullptr;
    }
    GObject *signaller = nullptr;
    // Looked up first because reading a property that does not exist makes GLib log a warning.
    // Either way a null signaller ends in the error below.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(source), "signaller")) {
        g_object_get(source, "signaller", &signaller, nullptr);
    }
    if (!signaller) {
        qCCritical(GstSourceFactoryLog) << "whepclientsrc exposes no signaller object";
        gst_object_unref(source);
        return nullptr;
    }
    QUrl endpoint(url);
    // The scheme only selects the transport: "wheps" becomes "https" and "whep" becomes "http",
    // which the signaller understands.
    const bool secure = url.scheme().compare(QLatin1String("wheps"), Qt::CaseInsensitive) == 0;
    endpoint.setScheme(secure ? QStringLiteral("https") : QStringLiteral("http"));
    g_object_set(signaller, "whep-endpoint", encodedWithoutUserInfo(endpoint).constData(), nullptr);
    const QString token = url.password(QUrl::FullyDecoded).isEmpty() ? url.userName(QUrl::FullyDecoded)
                                                                      : url.password(QUrl::FullyDecoded);
    if (!token.isEmpty()) {
        g_object_set(signaller, "auth-token", token.toUtf8().constData(), nullptr);
    }
    // g_object_get() handed over a reference of its own, separate from the one the source keeps.
    g_object_unref(signaller);
    // Names no audio codec, and for video just the two that the caps filter behind this source
    // lets through.
    setStringArray(G_OBJECT(source), "audio-codecs", {});
    setStringArray(G_OBJECT(source), "video-codecs", {"H264", "H265"});
    const QByteArray stun = config.stunServer.toUtf8();
    // An empty setting is passed as null, meaning no STUN server, rather than as an empty address.
    // `stun` is a named variable so that its bytes outlive the call.
    g_object_set(source, "stun-server", config.stunServer.isEmpty() ? nullptr : stun.constData(), "do-retransmission",
                 gboolean(config.retransmission), nullptr);
    return source;
}

void removeFromBin(GstElement *bin, GstElement *element)
{
    if (element) {
        // An element must be in the NULL state before its last reference goes. Removing it drops
        // the bin's reference, so the caller's pointer must not be used afterwards. A null element
        // is skipped, which lets callers pass parts that were never made.
        gst_element_set_state(element, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(bin), element);
    }
}

// Ghosts `pad` on the bin that holds `element`, under the pad's own name unless one is given.
void ghostPadOnParent(GstElement *element, GstPad *pad, const gchar *ghostName = nullptr)
{
    // Both branches allocate a new string, so the one g_free() below fits either.
    gchar *name = ghostName ? g_strdup(ghostName) : gst_pad_get_name(pad);
    if (!name) {
        qCCritical(GstSourceFactoryLog) << "gst_pad_get_name() failed";
        return;
    }
    GstPad *ghost = gst_ghost_pad_new(name, pad);
    g_free(name);
    if (!ghost) {
        qCCritical(GstSourceFactoryLog) << "gst_ghost_pad_new() failed";
        return;
    }
    // Activated before it is added, because a running bin expects its new pads to be active; an
    // inactive pad refuses the data that may follow at once.
    gst_pad_set_active(ghost, TRUE);
    GstObject *parent = gst_object_get_parent(GST_OBJECT(element));
    if (!parent) {
        qCWarning(GstSourceFactoryLog) << "wrapWithGhostPad: element has no parent — bin already torn down?";
        gst_object_unref(ghost);
        return;
    }
    if (!gst_element_add_pad(GST_ELEMENT(parent), ghost)) {
        qCCritical(GstSourceFactoryLog) << "gst_element_add_pad() failed";
        gst_object_unref(ghost);
    }
    gst_object_unref(parent);
}

GstCaps *padCaps(GstPad *pad)
{
    // The negotiated caps are the more exact answer, but exist only once the pad has been given
    // some. Before that, the query tells what the pad could produce. The caller owns the result in
    // both cases.
    GstCaps *caps = gst_pad_get_current_caps(pad);
    return caps ? caps : gst_pad_query_caps(pad, nullptr);
}

// The parser and stream format that turn these caps into Annex B byte-stream with the parameter
// sets in front of every key frame, or null for other codecs.
const char *byteStreamParser(GstCaps *caps, const char **byteStreamCaps)
{
    // Null and empty caps have no first structure to read. Only the first one decides the codec.
    const GstStructure *structure = caps && !gst_caps_is_empty(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
    if (!structure) {
        return nullptr;
    }
    // The names and caps returned are string literals, so they stay valid after the caller has
    // released `caps`. *byteStreamCaps is written only when a parser name is returned.
    if (gst_structure_has_name(structure, "video/x-h264")) {
        *byteStreamCaps = "video/x-h264, stream-format=(string)byte-stream, alignment=(string)au";
        return "h264parse";
    }
    if (gst_structure_has_name(structure, "video/x-h265")) {
        *byteStreamCaps = "video/x-h265, stream-format=(string)byte-stream, alignment=(string)au";
        return "h265parse";
    }
    return nullptr;
}

// Left to itself, parsebin's parser settles on avc/hvc1 before its pad is linked: joined after a
// lost parameter set, it sends avc caps without codec_data, which nothing downstream can decode.
// Asked what is wanted downstream, it is told byte-stream, where parameter sets travel in band.
gboolean preferByteStream(GstElement *, GstPad *, GstElement *, GstQuery *query, gpointer)
{
    // FALSE leaves the query to parsebin's own handling, here for other kinds of query and below
    // for other codecs.
    if (GST_QUERY_TYPE(query) != GST_QUERY_CAPS) {
        return FALSE;
    }
    GstCaps *filter = nullptr;
    gst_query_parse_caps(query, &filter);
    const char *wanted = nullptr;
    if (!filter || !byteStreamParser(filter, &wanted)) {
        return FALSE;
    }
    GstCaps *preferred = gst_caps_from_string(wanted);
    // The answer to a caps query must stay within its filter, hence the intersection. If the
    // filter allows H.264 in any stream format, the answer is byte-stream with whole access units;
    // if it allows avc only, nothing is left and the query stays unanswered.
    GstCaps *result = preferred ? gst_caps_intersect(preferred, filter) : nullptr;
    if (preferred) {
        gst_caps_unref(preferred);
    }
    const bool answered = result && !gst_caps_is_empty(result);
    if (answered) {
        // The query takes its own reference, so ours is still released below.
        gst_query_set_caps_result(query, result);
    }
    if (result) {
        gst_caps_unref(result);
    }
    return answered;
}

// The source hands on H.264/H.265 as byte-stream through a parser of its own that puts the
// parameter sets in front of every key frame, so a decoder or a recording can start at any key
// frame; the recording branch makes the container's format itself.
void wrapWithGhostPad(GstElement *element, GstPad *pad, gpointer)
{
    GstCaps *caps = padCaps(pad);
    const char *filterCaps = nullptr;
    const char *parserName = byteStreamParser(caps, &filterCaps);
    if (caps) {
        gst_caps_unref(caps);
    }
    // A null parent covers two cases: a codec without a parser here, and an element that has
    // already left its bin. Both go to the plain ghost pad.
    GstObject *parent = parserName ? gst_object_get_parent(GST_OBJECT(element)) : nullptr;
    if (!parent) {
        ghostPadOnParent(element, pad);
        return;
    }
    GstElement *parser = gst_element_factory_make(parserName, nullptr);
    GstElement *filter = gst_element_factory_make("capsfilter", nullptr);
    GstCaps *byteStream = gst_caps_from_string(filterCaps);
    GstPad *chainOut = nullptr;
    if (parser && filter && byteStream) {
        // -1 makes the parser insert the parameter sets with every key frame.
        g_object_set(parser, "config-interval", -1, nullptr);
        g_object_set(filter, "caps", byteStream, nullptr);
        // From here on the bin owns both elements. A failure before this point must release them
        // directly, and one after it must take them out of the bin.
        gst_bin_add_many(GST_BIN(parent), parser, filter, nullptr);
        GstPad *parserSink = gst_element_get_static_pad(parser, "sink");
        // The pad is linked last, when both elements have reached the bin's state: parsebin's
        // thread may push data as soon as the link exists, and an element not yet started would
        // refuse it.
        if (gst_element_link(parser, filter) && gst_element_sync_state_with_parent(parser) && gst_element_sync_state_with_parent(filter)
            && gst_pad_link(pad, parserSink) == GST_PAD_LINK_OK) {
            chainOut = gst_element_get_static_pad(filter, "src");
        } else {
            // As the pad link is the last condition, `pad` is unlinked whenever this branch runs,
            // and can be ghosted directly below.
            removeFromBin(GST_ELEMENT(parent), parser);
            removeFromBin(GST_ELEMENT(parent), filter);
        }
        gst_object_unref(parserSink);
    } else {
        for (GstElement *loose : {parser, filter}) {
            if (loose) {
                gst_object_unref(gst_object_ref_sink(loose));
            }
        }
    }
    if (byteStream) {
        gst_caps_unref(byteStream);
    }
    gst_object_unref(parent);
    if (!chainOut) {
        qCWarning(GstSourceFactoryLog) << "byte-stream" << parserName << "chain failed; handing on the parser's own format";
        ghostPadOnParent(element, pad);
        return;
    }
    // The ghost takes the name of parsebin's pad, not the filter's "src". The bin's pads are thus
    // named the same with or without this chain, and a second stream does not clash with the
    // first.
    gchar *name = gst_pad_get_name(pad);
    ghostPadOnParent(filter, chainOut, name);
    g_free(name);
    gst_object_unref(chainOut);
}

// For elements whose source pad exists from the start, so that the bin has its ghost pad before
// any data flows.
bool addStaticGhostPad(GstElement *element)
{
    GstPad *pad = gst_element_get_static_pad(element, "src");
    if (!pad) {
        qCCritical(GstSourceFactoryLog) << "gst_element_get_static_pad('src') failed";
        return false;
    }
    ghostPadOnParent(element, pad);
    gst_object_unref(pad);
    return true;
}

// A recipe for the first known RTP encoding in caps; *isVideo and *isRtp describe the caps.
const Recipe *inspectCaps(GstCaps *caps, bool *isVideo, bool *isRtp)
{
    const Recipe *recipe = nullptr;
    *isVideo = false;
    *isRtp = false;
    // Caps may list several alternatives, and all are looked at. Caps without structures leave
    // both flags false, and linkPad() then ignores the pad.
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        const GstStructure *structure = gst_caps_get_structure(caps, i);
        const gchar *name = gst_structure_get_name(structure);
        if (g_str_has_prefix(name, "video/")) {
            *isVideo = true;
        } else if (g_strcmp0(name, "application/x-rtp") == 0) {
            *isVideo = true;
            *isRtp = true;
            const gchar *encoding = gst_structure_get_string(structure, "encoding-name");
            for (const Recipe &candidate : recipes) {
                // The first match is kept, and case does not matter: "hevc" finds the third recipe
                // and so rtph265depay.
                if (!recipe && encoding && g_ascii_strcasecmp(encoding, candidate.encoding) == 0) {
                    recipe = &candidate;
                }
            }
        }
    }
    return recipe;
}

// Inserts depayloader → capsfilter in front of the target; the element the pad must reach, or null.
GstElement *addDepayChain(GstBin *bin, GstElement *target, const Recipe &recipe, GstElement **depay, GstElement **filter)
{
    *depay = gst_element_factory_make(recipe.depayloader, nullptr);
    // A failure in this function is not fatal: the caller then links to the target itself. Each
    // failure also leaves *depay and *filter null, which linkPad() relies on when it cleans up.
    if (!*depay) {
        qCWarning(GstSourceFactoryLog) << "gst_element_factory_make(" << recipe.depayloader << ") failed; letting parsebin depayload";
        return nullptr;
    }
    *filter = gst_element_factory_make("capsfilter", nullptr);
    if (!*filter) {
        qCWarning(GstSourceFactoryLog) << "gst_element_factory_make('capsfilter') failed; letting parsebin depayload";
        gst_object_unref(*depay);
        *depay = nullptr;
        return nullptr;
    }
    GstCaps *caps = gst_caps_from_string(recipe.caps);
    if (!caps) {
        qCWarning(GstSourceFactoryLog) << "gst_caps_from_string() failed for" << recipe.caps;
        gst_object_unref(*depay);
        gst_object_unref(*filter);
        *depay = *filter = nullptr;
        return nullptr;
    }
    g_object_set(*filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    if (!gst_bin_add(bin, *depay)) {
        qCWarning(GstSourceFactoryLog) << "gst_bin_add(" << recipe.depayloader << ") failed";
        gst_object_unref(*filter);
        *depay = *filter = nullptr;
        return nullptr;
    }
    if (!gst_bin_add(bin, *filter)) {
        qCWarning(GstSourceFactoryLog) << "gst_bin_add(capsfilter) failed";
        removeFromBin(GST_ELEMENT(bin), *depay);
        *depay = *filter = nullptr;
        return nullptr;
    }
    // Both elements must reach the bin's state here, since the bin is already running when a pad
    // appears and does not start late additions by itself.
    if (!gst_element_sync_state_with_parent(*depay) || !gst_element_sync_state_with_parent(*filter)
        || !gst_element_link_many(*depay, *filter, target, nullptr)) {
        qCWarning(GstSourceFactoryLog) << recipe.depayloader << "chain sync/link failed; letting parsebin depayload";
        removeFromBin(GST_ELEMENT(bin), *depay);
        removeFromBin(GST_ELEMENT(bin), *filter);
        *depay = *filter = nullptr;
        return nullptr;
    }
    return *depay;
}

// Completes the link for a pad the source has just added. The chain is built backwards from the
// target, and the pad is joined last, so no data enters before the rest is ready. In full it runs
// pad, jitter buffer, depayloader, caps filter, target; for a pad without RTP it is just pad and
// target.
void linkPad(GstElement *, GstPad *pad, gpointer data)
{
    auto *context = static_cast<DynamicLinkContext *>(data);
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) {
        return;
    }
    const std::lock_guard<std::mutex> locker(context->mutex);
    GstCaps *caps = padCaps(pad);
    if (!caps) {
        return;
    }
    bool isVideo = false;
    bool isRtp = false;
    const Recipe *recipe = inspectCaps(caps, &isVideo, &isRtp);
    gst_caps_unref(caps);
    if (!isVideo) {
        return;
    }
    // The target's sink serves as the record of whether a stream has been chosen. Checking it and
    // linking it both happen under the lock, so a second pad waits and then finds it taken.
    GstPad *targetSink = gst_element_get_static_pad(context->target, "sink");
    const bool taken = targetSink && gst_pad_is_linked(targetSink);
    if (targetSink) {
        gst_object_unref(targetSink);
    }
    // Only the first video pad is shown.
    if (taken) {
        return;
    }

    // The reference is held to the end of the function, so the bin stays valid while elements are
    // added to it.
    GstObject *parent = gst_object_get_parent(GST_OBJECT(context->target));
    GstBin *bin = parent ? GST_BIN(parent) : nullptr;
    GstElement *destination = context->target;
    GstElement *depay = nullptr;
    GstElement *filter = nullptr;
    GstElement *jitterBuffer = nullptr;
    if (recipe && bin) {
        if (GstElement *head = addDepayChain(bin, context->target, *recipe, &depay, &filter)) {
            destination = head;
        }
    }
    // Does not depend on a recipe: RTP in an encoding not listed still gets a jitter buffer,
    // linked directly to the target.
    if (isRtp && context->jitterBufferAllowed && context->config.mode != 0 && bin) {
        jitterBuffer = gst_element_factory_make("rtpjitterbuffer", nullptr);
        if (!jitterBuffer || !gst_bin_add(bin, jitterBuffer)) {
            qCWarning(GstSourceFactoryLog) << "dynamic rtpjitterbuffer create/add failed; skipping jitter buffer";
            if (jitterBuffer) {
                gst_object_unref(jitterBuffer);
            }
            jitterBuffer = nullptr;
        } else {
            setupJitterBuffer(jitterBuffer, context->config, context->latencyMs);
            if (gst_element_sync_state_with_parent(jitterBuffer) && gst_element_link(jitterBuffer, destination)) {
                destination = jitterBuffer;
            } else {
                qCWarning(GstSourceFactoryLog) << "dynamic rtpjitterbuffer link/sync failed; linking pad straight to parser";
                // `destination` still points at the depayloader or the target, so the pad can be
                // linked without the buffer. The pointer is cleared so that the cleanup below does
                // not remove it a second time.
                removeFromBin(GST_ELEMENT(bin), jitterBuffer);
                jitterBuffer = nullptr;
            }
        }
    }

    gchar *padName = gst_pad_get_name(pad);
    bool linked = false;
    if (!padName) {
        qCWarning(GstSourceFactoryLog) << "gst_pad_get_name() failed";
    } else {
        GstElement *owner = gst_pad_get_parent_element(pad);
        linked = owner && gst_element_link_pads(owner, padName, destination, "sink");
        if (owner) {
            gst_object_unref(owner);
        }
        if (!linked) {
            qCWarning(GstSourceFactoryLog) << "gst_element_link_pads() failed for" << padName;
        }
        g_free(padName);
    }
    // Taking the whole chain out also frees the target's sink, so a video pad that appears later
    // can still be used.
    if (!linked && bin) {
        removeFromBin(GST_ELEMENT(bin), jitterBuffer);
        removeFromBin(GST_ELEMENT(bin), depay);
        removeFromBin(GST_ELEMENT(bin), filter);
    }
    if (parent) {
        gst_object_unref(parent);
    }
}

// Defers the link until the source adds a pad. The handler stays connected afterwards, so it may
// run for several pads, and linkPad() picks among them.
void attachDynamicLink(GstElement *source, GstElement *target, const Config &config, int latencyMs, bool jitterBufferAllowed)
{
    auto *context = new DynamicLinkContext{target, config, latencyMs, jitterBufferAllowed, {}};
    { const std::lock_guard<std::mutex> publish(context->mutex); }
    // Lives exactly as long as the target; the last handler call is over once the lock is free.
    g_object_set_data_full(G_OBJECT(target), dynamicLinkKey, context, [](gpointer data) {
        auto *done = static_cast<DynamicLinkContext *>(data);
        { const std::lock_guard<std::mutex> collect(done->mutex); }
        delete done;
    });
    // Connected last, when the context is filled in and the target owns it.
    g_signal_connect(source, "pad-added", G_CALLBACK(linkPad), context);
}

bool linkSourceToParser(GstBin *bin, GstElement *source, GstElement *parser, bool isDemuxer, bool isRtsp,
                        const Config &config, int latencyMs)
{
    bool hasSrcPad = false;
    bool rtp = false;
    // A demuxer goes straight to the dynamic link, since its pads appear only after it has read
    // the stream's tables.
    if (!isDemuxer) {
        GstIterator *it = gst_element_iterate_src_pads(source);
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            GstPad *pad = GST_PAD(g_value_get_object(&item));
            hasSrcPad = true;
            GstCaps *caps = gst_pad_query_caps(pad, nullptr);
            // Unrestricted caps would intersect with RTP as well, and an unknown stream would be
            // given a jitter buffer. udpsrc answers with the caps set in makeUdpSource(), so its
            // RTP is recognised.
            if (caps && !gst_caps_is_any(caps)) {
                GstCaps *rtpCaps = gst_caps_from_string("application/x-rtp");
                rtp = rtp || gst_caps_can_intersect(caps, rtpCaps);
                gst_caps_unref(rtpCaps);
            }
            if (caps) {
                gst_caps_unref(caps);
            }
            // Drops the reference to this pad and readies the value for the next one.
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
    }

    if (hasSrcPad) {
        if (rtp && config.mode != 0) {
            GstElement *jitterBuffer = gst_element_factory_make("rtpjitterbuffer", nullptr);
            if (!jitterBuffer) {
                qCCritical(GstSourceFactoryLog) << "gst_element_factory_make('rtpjitterbuffer') failed";
                return false;
            }
            setupJitterBuffer(jitterBuffer, config, latencyMs);
            if (!gst_bin_add(bin, jitterBuffer)) {
                qCCritical(GstSourceFactoryLog) << "gst_bin_add(rtpjitterbuffer) failed";
                gst_object_unref(jitterBuffer);
                return false;
            }
            // On failure the buffer already belongs to the bin, and create() frees it along with
            // the bin.
            if (!gst_element_link_many(source, jitterBuffer, parser, nullptr)) {
                qCCritical(GstSourceFactoryLog) << "gst_element_link_many(source, rtpjitterbuffer, parser) failed";
                return false;
            }
        } else if (!gst_element_link(source, parser)) {
            qCCritical(GstSourceFactoryLog) << "gst_element_link(source, parser) failed";
            return false;
        }
    } else {
        // rtspsrc adds its pads after talking to the server, so RTSP comes this way too, without
        // the extra jitter buffer.
        attachDynamicLink(source, parser, config, latencyMs, !isRtsp);
    }
    // Both handlers are connected while the parser is still stopped, so that neither a query nor a
    // pad can be missed. The first steers the format parsebin settles on; the second puts its pads
    // on the bin.
    g_signal_connect(parser, "autoplug-query", G_CALLBACK(preferByteStream), nullptr);
    g_signal_connect(parser, "pad-added", G_CALLBACK(wrapWithGhostPad), nullptr);
    return true;
}

// The codec is known from the scheme, so the chain is fixed and every pad exists already: source,
// jitter buffer, depayloader, parser, with the buffer left out in mode 0.
bool linkUdp265(GstBin *bin, GstElement *source, GstElement *depay, GstElement *parser, const Config &config, int latencyMs)
{
    if (config.mode == 0) {
        if (!gst_element_link_many(source, depay, parser, nullptr)) {
            qCCritical(GstSourceFactoryLog) << "gst_element_link_many(source, depay, parser) failed";
            return false;
        }
        return true;
    }
    GstElement *jitterBuffer = gst_element_factory_make("rtpjitterbuffer", nullptr);
    if (!jitterBuffer) {
        qCCritical(GstSourceFactoryLog) << "gst_element_factory_make('rtpjitterbuffer') failed";
        return false;
    }
    setupJitterBuffer(jitterBuffer, config, latencyMs);
    if (!gst_bin_add(bin, jitterBuffer)) {
        qCCritical(GstSourceFactoryLog) << "gst_bin_add(rtpjitterbuffer) failed";
        gst_object_unref(jitterBuffer);
        return false;
    }
    if (!gst_element_link_many(source, jitterBuffer, depay, parser, nullptr)) {
        qCCritical(GstSourceFactoryLog) << "gst_element_link_many(source, rtpjitterbuffer, depay, parser) failed";
        return false;
    }
    return true;
}

// Releases elements that were never handed to a bin.
void releaseLoose(std::initializer_list<GstElement *> elements)
{
    for (GstElement *element : elements) {
        if (element) {
            // A new element carries only a floating reference. Sinking it makes that reference
            // ours, and dropping it then frees the element.
            gst_object_unref(gst_object_ref_sink(element));
        }
    }
}

} // namespace

// Returns the stopped bin with a floating reference for the caller to take over, or null after
// logging the reason.
GstElement *create(const QString &uri, const Config &config)
{
    if (uri.isEmpty()) {
        qCCritical(GstSourceFactoryLog) << "Failed because URI is not specified";
        return nullptr;
    }
    const QUrl url(uri, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // Clamped because the latency is later cast to an unsigned type, where -1 would become
    // 4294967295 ms.
    const int latencyMs = qMax(0, config.latencyMs);

    Scheme kind;
    // Takes in "rtspt" and "rtsps" as well. An invented scheme such as "rtspx" also passes here,
    // but makeRtspSource() turns it down when the URL is parsed.
    if (scheme.startsWith(QLatin1String("rtsp"))) {
        kind = Scheme::Rtsp;
    } else if (scheme == QLatin1String("udp")) {
        kind = Scheme::Udp;
    } else if (scheme == QLatin1String("udp265")) {
        kind = Scheme::Udp265;
    } else if (scheme == QLatin1String("mpegts")) {
        kind = Scheme::MpegTs;
    } else if (scheme == QLatin1String("tcp")) {
        kind = Scheme::Tcp;
    } else if (scheme == QLatin1String("whep") || scheme == QLatin1String("wheps")) {
        kind = Scheme::Whep;
    } else {
        qCWarning(GstSourceFactoryLog) << "Unsupported URI scheme:" << scheme << "in" << loggableUri(uri);
        return nullptr;
    }
    // A bearer token over plain HTTP would travel in the clear.
    if (kind == Scheme::Whep && scheme == QLatin1String("whep") && !url.userInfo().isEmpty()) {
        qCCritical(GstSourceFactoryLog) << "Refusing to send a WHEP token over plain HTTP; use wheps:" << loggableUri(uri);
        return nullptr;
    }

    GstElement *source = nullptr;
    switch (kind) {
    case Scheme::Rtsp:
        source = makeRtspSource(url, scheme, config, latencyMs);
        break;
    case Scheme::Tcp:
        source = makeTcpSource(url);
        break;
    case Scheme::Whep:
        source = makeWhepSource(url, config);
        break;
    // Covers the three schemes that arrive over UDP; makeUdpSource() tells them apart by `kind`.
    default:
        source = makeUdpSource(url, kind);
        break;
    }
    if (!source) {
        return nullptr;
    }

    GstElement *bin = gst_bin_new("sourcebin");
    if (!bin) {
        qCCritical(GstSourceFactoryLog) << "gst_bin_new('sourcebin') failed";
        releaseLoose({source});
        return nullptr;
    }
    GstElement *parser = nullptr;
    GstElement *depay = nullptr;
    GstElement *filter = nullptr;
    // Frees the bin with everything already added to it. Elements still outside are not covered
    // and need releaseLoose() first.
    auto fail = [&] {
        gst_object_unref(gst_object_ref_sink(bin));
        return nullptr;
    };

    if (kind != Scheme::Whep) {
        // With "udp265" the codec is settled and its own parser will do; parsebin has to find out
        // what the other streams contain.
        const char *parserFactory = kind == Scheme::Udp265 ? "h265parse" : "parsebin";
        parser = gst_element_factory_make(parserFactory, "parser");
        if (!parser) {
            qCCritical(GstSourceFactoryLog).nospace() << "gst_element_factory_make('" << parserFactory << "') failed";
            releaseLoose({source});
            return fail();
        }
    }
    if (kind == Scheme::Udp265) {
        depay = gst_element_factory_make("rtph265depay", nullptr);
        if (!depay) {
            qCCritical(GstSourceFactoryLog) << "gst_element_factory_make('rtph265depay') failed";
            releaseLoose({source, parser});
            return fail();
        }
        // Parameter sets with every key frame, so a late joiner or a new recording can start.
        g_object_set(parser, "config-interval", -1, nullptr);
    }
    if (kind == Scheme::Whep) {
        filter = gst_element_factory_make("capsfilter", nullptr);
        if (!filter) {
            qCCritical(GstSourceFactoryLog) << "gst_element_factory_make('capsfilter') failed";
            releaseLoose({source});
            return fail();
        }
        // Either codec may come out of the negotiation, so both are allowed. The stream format is
        // left open, and only whole access units are required.
        GstCaps *caps = gst_caps_from_string("video/x-h264,alignment=au;video/x-h265,alignment=au");
        if (!caps) {
            qCCritical(GstSourceFactoryLog) << "gst_caps_from_string() failed for WHEP video caps";
            releaseLoose({source, filter});
            return fail();
        }
        g_object_set(filter, "caps", caps, nullptr);
        gst_caps_unref(caps);
    }

    if (!gst_bin_add(GST_BIN(bin), source)) {
        qCCritical(GstSourceFactoryLog) << "gst_bin_add(source) failed";
        releaseLoose({source, depay, parser, filter});
        return fail();
    }
    if (depay && !gst_bin_add(GST_BIN(bin), depay)) {
        qCCritical(GstSourceFactoryLog) << "gst_bin_add(rtph265depay) failed";
        releaseLoose({depay, parser, filter});
        return fail();
    }
    if (parser && !gst_bin_add(GST_BIN(bin), parser)) {
        qCCritical(GstSourceFactoryLog) << "gst_bin_add(parser) failed";
        releaseLoose({parser, filter});
        return fail();
    }
    if (filter && !gst_bin_add(GST_BIN(bin), filter)) {
        qCCritical(GstSourceFactoryLog) << "gst_bin_add(capsfilter) failed";
        releaseLoose({filter});
        return fail();
    }

    bool isDemuxer = false;
    if (kind == Scheme::Tcp || kind == Scheme::MpegTs) {
        GstElement *demuxer = gst_element_factory_make("tsdemux", nullptr);
        if (!demuxer) {
            qCCritical(GstSourceFactoryLog) << "gst_element_factory_make('tsdemux') failed";
            return fail();
        }
        if (!gst_bin_add(GST_BIN(bin), demuxer)) {
            qCCritical(GstSourceFactoryLog) << "gst_bin_add(tsdemux) failed";
            releaseLoose({demuxer});
            return fail();
        }
        if (!gst_element_link(source, demuxer)) {
            qCCritical(GstSourceFactoryLog) << "gst_element_link(source, tsdemux) failed";
            return fail();
        }
        // From here on `source` means the demuxer, so the link below waits for the demuxer's pads
        // and not the network element's.
        source = demuxer;
        isDemuxer = true;
    }

    bool linked = false;
    if (kind == Scheme::Whep) {
        // The target is the filter, not a parser. Its source pad exists from the start, so the bin
        // can show its ghost pad now, though the stream is linked only after the WHEP session is
        // set up.
        attachDynamicLink(source, filter, config, latencyMs, false);
        linked = addStaticGhostPad(filter);
    } else if (kind == Scheme::Udp265) {
        // Byte-stream, like the parsed sources: parameter sets in band, never only in codec_data.
        GstElement *byteStream = gst_element_factory_make("capsfilter", nullptr);
        GstCaps *caps = gst_caps_from_string("video/x-h265, stream-format=(string)byte-stream, alignment=(string)au");
        if (byteStream && caps) {
            g_object_set(byteStream, "caps", caps, nullptr);
        }
        if (caps) {
            gst_caps_unref(caps);
        }
        if (!byteStream || !gst_bin_add(GST_BIN(bin), byteStream)) {
            qCCritical(GstSourceFactoryLog) << "capsfilter for the H.265 byte-stream failed";
            releaseLoose({byteStream});
            return fail();
        }
        // The filter is placed after the parser, which converts to the format asked of it, and the
        // ghost pad comes last, on the filter's output.
        linked = linkUdp265(GST_BIN(bin), source, depay, parser, config, latencyMs) && gst_element_link(parser, byteStream)
                 && addStaticGhostPad(byteStream);
    } else {
        // No ghost pad is made here: wrapWithGhostPad() adds it when parsebin shows its own pad,
        // so callers have to watch for the bin's "pad-added" signal.
        linked = linkSourceToParser(GST_BIN(bin), source, parser, isDemuxer, kind == Scheme::Rtsp, config, latencyMs);
    }
    if (!linked) {
        return fail();
    }
    return bin;
}

} // namespace GStreamer::SourceFactory
