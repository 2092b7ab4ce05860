/*
 * Checks how the video settings and one environment variable become properties of the GStreamer
 * sink that the core plug-in creates. A small GObject bin class stores the three values it is
 * given, and readProperties fetches them back for comparison. The slots depend on their order: the
 * first needs the factory name to be unknown and records the resulting log message, the second
 * registers the name, and the rest create sinks from it. Settings are reset before each run of a
 * slot and the environment variable is removed after it.
 */
#include "API/OBKCorePlugin.h"
#include "FactSystem/Fact.h"
#include "Settings/SettingsManager.h"
#include "Settings/VideoSettings.h"

#include "common/OBKTestMain.h"

#include <QtTest/QtTest>

#include <gst/gst.h>

namespace {
// A bin with the three properties of the program's sink bin, registered by the
// test under the sink bin's factory name.
struct TestSinkBin
{
    // Must stay the first member: GObject treats a pointer to the instance as a pointer to its
    // parent type, and the casts in the functions below rely on the same address.
    GstBin parent;
    gboolean gpuZeroCopy;
    // Owned by the instance: replaced in the setter and freed in finalize. May be null.
    gchar *conversionElement;
    gboolean disablePar;
};

struct TestSinkBinClass
{
    // First for the same reason as in the instance struct.
    GstBinClass parentClass;
};

// Numbering starts at 1 because GObject reserves property id 0.
enum { PropZeroCopy = 1, PropConversionElement, PropDisablePar };

// Generates test_sink_bin_get_type() and test_sink_bin_parent_class, and expects the class_init
// and init functions defined below under exactly these name prefixes.
G_DEFINE_TYPE(TestSinkBin, test_sink_bin, GST_TYPE_BIN)

void test_sink_bin_set_property(GObject *object, guint id, const GValue *value, GParamSpec *spec)
{
    auto *self = reinterpret_cast<TestSinkBin *>(object);
    switch (id) {
    case PropZeroCopy:
        self->gpuZeroCopy = g_value_get_boolean(value);
        break;
    case PropConversionElement:
        // The old string is released before the new copy is stored. g_free accepts null, which is
        // what the zero-filled instance holds on the first write. Duplicating a null string gives
        // null, so null stays distinct from an empty text.
        g_free(self->conversionElement);
        self->conversionElement = g_value_dup_string(value);
        break;
    case PropDisablePar:
        self->disablePar = g_value_get_boolean(value);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    }
}

void test_sink_bin_get_property(GObject *object, guint id, GValue *value, GParamSpec *spec)
{
    auto *self = reinterpret_cast<TestSinkBin *>(object);
    switch (id) {
    case PropZeroCopy:
        g_value_set_boolean(value, self->gpuZeroCopy);
        break;
    case PropConversionElement:
        // Copies the string into the value, so the instance keeps its own.
        g_value_set_string(value, self->conversionElement);
        break;
    case PropDisablePar:
        g_value_set_boolean(value, self->disablePar);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    }
}

void test_sink_bin_finalize(GObject *object)
{
    g_free(reinterpret_cast<TestSinkBin *>(object)->conversionElement);
    // The parent's finalize has to be called, and last, since it goes on to tear down the object
    // that the line above still reads.
    G_OBJECT_CLASS(test_sink_bin_parent_class)->finalize(object);
}

void test_sink_bin_class_init(TestSinkBinClass *klass)
{
    GObjectClass *objectClass = G_OBJECT_CLASS(klass);
    // The accessors are set before the properties are installed, because GObject checks for them
    // when it installs a readable or writable property.
    objectClass->set_property = test_sink_bin_set_property;
    objectClass->get_property = test_sink_bin_get_property;
    objectClass->finalize = test_sink_bin_finalize;
    // Defaults opposite to what a correct sink gets, so that a property left unset shows.
    g_object_class_install_property(objectClass, PropZeroCopy,
                                    g_param_spec_boolean("gpu-zerocopy", "", "", FALSE,
                                                         GParamFlags(G_PARAM_READWRITE | G_PARAM_CONSTRUCT)));
    // G_PARAM_CONSTRUCT makes GObject write the default through the setter at creation. A new bin
    // therefore holds "unset", not null, and a null read back later was put there by the plug-in.
    g_object_class_install_property(objectClass, PropConversionElement,
                                    g_param_spec_string("conversion-element", "", "", "unset",
                                                        GParamFlags(G_PARAM_READWRITE | G_PARAM_CONSTRUCT)));
    g_object_class_install_property(objectClass, PropDisablePar,
                                    g_param_spec_boolean("disable-par", "", "", FALSE,
                                                         GParamFlags(G_PARAM_READWRITE | G_PARAM_CONSTRUCT)));
    gst_element_class_set_static_metadata(GST_ELEMENT_CLASS(klass), "Test sink bin", "Sink/Video", "Test", "Orbisk");
}

// Required by G_DEFINE_TYPE. It has nothing to set: the instance starts zero-filled and the
// construct properties then write all three fields.
void test_sink_bin_init(TestSinkBin *)
{
}

// Messages of one category, kept while the recorder lives.
class CategoryRecorder
{
public:
    // Keeps the category pointer without copying the text, so the text must outlive the recorder;
    // a string literal does. _self is set before the handler goes in, so that the first message
    // already finds it.
    explicit CategoryRecorder(const char *category)
        : _category(category)
    {
        _self = this;
        _previous = qInstallMessageHandler(&CategoryRecorder::handle);
    }
    ~CategoryRecorder()
    {
        // Undone in reverse order: the earlier handler is back before _self is cleared.
        qInstallMessageHandler(_previous);
        _self = nullptr;
    }

    QList<QPair<QtMsgType, QString>> messages;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (!_self) {
            return;
        }
        // The category can be null, and it must match as a whole: a subcategory of the wanted one
        // is not recorded.
        if (context.category && qstrcmp(context.category, _self->_category) == 0) {
            _self->messages.append({type, message});
        }
        // Recorded or not, messages go on to the earlier handler, so the usual test log still gets
        // them.
        if (_self->_previous) {
            _self->_previous(type, context, message);
        }
    }

    // A Qt message handler is a plain function without user data, so it finds its recorder through
    // this static. There can be one recorder at a time: a second would take over the pointer and
    // clear it at its end.
    static inline CategoryRecorder *_self = nullptr;
    const char *const _category;
    QtMessageHandler _previous = nullptr;
};

struct SinkProperties
{
    bool zeroCopy = false;
    QByteArray conversionElement;
    // Kept apart from the text, because a QByteArray made from a null pointer compares equal to an
    // empty one.
    bool conversionElementNull = false;
    bool disablePar = false;
};

SinkProperties readProperties(GstElement *sink)
{
    SinkProperties properties;
    // g_object_get writes a whole gboolean, which is an int, through the pointer it gets. Passing
    // the address of a bool would overwrite the bytes beside it, hence these temporaries.
    gboolean zeroCopy = FALSE;
    gboolean disablePar = FALSE;
    gchar *conversion = nullptr;
    g_object_get(sink, "gpu-zerocopy", &zeroCopy, "conversion-element", &conversion, "disable-par", &disablePar,
                 nullptr);
    properties.zeroCopy = zeroCopy;
    properties.disablePar = disablePar;
    properties.conversionElementNull = !conversion;
    // Copies the text. g_object_get returned a newly allocated string, which is freed only after
    // this copy.
    properties.conversionElement = conversion;
    g_free(conversion);
    return properties;
}
} // namespace

// The video sink the core plug-in makes from the video settings, against a sink
// bin factory registered by the test.
class OBKCorePluginVideoSinkTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    // First: the factory is registered after it.
    void noFactory();
    void registerFactory();
    void zeroCopy_data();
    void zeroCopy();
    void conversionElementAndPar();
    void releaseDropsOneReference();

private:
    static VideoSettings *videoSettings() { return SettingsManager::instance()->videoSettings(); }
};

void OBKCorePluginVideoSinkTest::initTestCase()
{
    // GStreamer has to be initialised before a factory is looked up or registered. Null for both
    // arguments means there is no command line to parse.
    gst_init(nullptr, nullptr);
    SettingsManager::instance()->init();
}

// Runs before each slot and before each data row, so a row starts from these values and not from
// those the previous row stored.
void OBKCorePluginVideoSinkTest::init()
{
    videoSettings()->forceVideoDecoder()->setRawValue(0);
    videoSettings()->forceCpuVideoPath()->setRawValue(false);
    videoSettings()->videoConversionElement()->setRawValue(QString());
    videoSettings()->disablePixelAspectRatio()->setRawValue(false);
}

void OBKCorePluginVideoSinkTest::cleanup()
{
    // The variable belongs to the whole process and rows without a backend do not touch it, so one
    // left behind would change their result. This also runs after noFactory, which clears an
    // inherited value before the first zeroCopy row.
    qunsetenv("QSG_RHI_BACKEND");
}

void OBKCorePluginVideoSinkTest::noFactory()
{
    CategoryRecorder recorder("Video.GStreamer.GStreamer");
    QCOMPARE(OBKCorePlugin::instance()->createVideoSink(nullptr, nullptr), nullptr);
    // Exactly one message is expected, and the check guards the first() calls below against an
    // empty list.
    QCOMPARE(recorder.messages.size(), 1);
    QCOMPARE(recorder.messages.first().first, QtCriticalMsg);
    QCOMPARE(recorder.messages.first().second, QStringLiteral("obkvideosinkbin factory not found"));
}

void OBKCorePluginVideoSinkTest::registerFactory()
{
    // Registered without a plug-in, the factory lasts for the rest of the process. GST_RANK_NONE
    // keeps it out of automatic element selection, so it is used only when asked for by name.
    QVERIFY(gst_element_register(nullptr, "obkvideosinkbin", GST_RANK_NONE, test_sink_bin_get_type()));
}

// Zero copy is expected unless one of three things speaks against it: the software decoder, the
// forced CPU path or the d3d12 backend. The false rows apply one of these at a time, so each is
// shown to be enough alone. An empty backend means the variable stays unset.
void OBKCorePluginVideoSinkTest::zeroCopy_data()
{
    QTest::addColumn<int>("decoder");
    QTest::addColumn<bool>("forceCpu");
    QTest::addColumn<QByteArray>("rhiBackend");
    QTest::addColumn<bool>("expected");

    QTest::newRow("hardware decoder") << 8 << false << QByteArray() << true;
    QTest::newRow("default decoder") << 0 << false << QByteArray() << true;
    QTest::newRow("software decoder") << 1 << false << QByteArray() << false;
    QTest::newRow("CPU path") << 8 << true << QByteArray() << false;
    QTest::newRow("d3d12") << 8 << false << QByteArray("d3d12") << false;
    QTest::newRow("D3D12 any case") << 8 << false << QByteArray("D3D12") << false;
    QTest::newRow("other backend") << 8 << false << QByteArray("vulkan") << true;
}

void OBKCorePluginVideoSinkTest::zeroCopy()
{
    QFETCH(int, decoder);
    QFETCH(bool, forceCpu);
    QFETCH(QByteArray, rhiBackend);
    QFETCH(bool, expected);

    videoSettings()->forceVideoDecoder()->setRawValue(decoder);
    videoSettings()->forceCpuVideoPath()->setRawValue(forceCpu);
    // Set before the sink is made, because the plug-in has to see it during createVideoSink().
    if (!rhiBackend.isEmpty()) {
        qputenv("QSG_RHI_BACKEND", rhiBackend);
    }
    auto *sink = static_cast<GstElement *>(OBKCorePlugin::instance()->createVideoSink(nullptr, nullptr));
    QVERIFY(sink);
    QCOMPARE(readProperties(sink).zeroCopy, expected);
    OBKCorePlugin::instance()->releaseVideoSink(sink);
}

void OBKCorePluginVideoSinkTest::conversionElementAndPar()
{
    OBKCorePlugin *plugin = OBKCorePlugin::instance();
    auto *sink = static_cast<GstElement *>(plugin->createVideoSink(nullptr, nullptr));
    QVERIFY(sink);
    SinkProperties properties = readProperties(sink);
    // With no conversion element configured, the sink must receive a null string. Neither "unset",
    // the bin's own default, nor an empty text passes.
    QVERIFY(properties.conversionElementNull);
    QVERIFY(!properties.disablePar);
    plugin->releaseVideoSink(sink);

    videoSettings()->videoConversionElement()->setRawValue(QStringLiteral("videoconvert"));
    videoSettings()->disablePixelAspectRatio()->setRawValue(true);
    // A second sink is made because the changed settings are expected in sinks created after the
    // change.
    sink = static_cast<GstElement *>(plugin->createVideoSink(nullptr, nullptr));
    QVERIFY(sink);
    properties = readProperties(sink);
    QCOMPARE(properties.conversionElement, QByteArray("videoconvert"));
    QVERIFY(properties.disablePar);
    plugin->releaseVideoSink(sink);
}

void OBKCorePluginVideoSinkTest::releaseDropsOneReference()
{
    OBKCorePlugin *plugin = OBKCorePlugin::instance();
    auto *sink = static_cast<GstElement *>(plugin->createVideoSink(nullptr, nullptr));
    QVERIFY(sink);
    // The caller's reference is a real one: a bin it is added to takes its own.
    QVERIFY(!g_object_is_floating(sink));
    QCOMPARE(GST_OBJECT_REFCOUNT_VALUE(sink), 1);
    // An extra reference keeps the sink alive across the release, so its count can still be read:
    // 1 becomes 2 here, releaseVideoSink() brings it back to 1, and the final unref frees the
    // sink.
    gst_object_ref(sink);
    plugin->releaseVideoSink(sink);
    QCOMPARE(GST_OBJECT_REFCOUNT_VALUE(sink), 1);
    gst_object_unref(sink);
}

OBK_REGISTER_TEST(OBKCorePluginVideoSinkTest);
#include "OBKCorePluginVideoSinkTest.moc"
