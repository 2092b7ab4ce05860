#include "VideoManager/VideoReceiver/GStreamer/GStreamer.h"

#include "FakeGstElements.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSettings>
#include <QtTest/QTest>

#include <gst/gst.h>

// Bringing GStreamer up on this machine's real plug-in registry, and what makes it refuse.
class GStreamerRuntimeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decoderPluginLoadedAhead();
    void initialisesAndChecks();
    void missingPluginFailsAfterLookingUpTheRest_data();
    void missingPluginFailsAfterLookingUpTheRest();
    void externalLoaderFailureFails();
    void storedDebugLevelClamped_data();
    void storedDebugLevelClamped();
    void hardwareDecoderClassification_data();
    void hardwareDecoderClassification();

private:
    bool initWithArgs();
};

void GStreamerRuntimeTest::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("Video.GStreamer.*=true"));
    QVERIFY(gst_init_check(nullptr, nullptr, nullptr));
}

bool GStreamerRuntimeTest::initWithArgs()
{
    return GStreamer::initRuntime(QCoreApplication::arguments(), GStreamer::Environment::ValidationResult{});
}

namespace {

bool pluginLoaded(const char *name)
{
    GstPlugin *plugin = gst_registry_find_plugin(gst_registry_get(), name);
    const bool loaded = plugin && gst_plugin_is_loaded(plugin);
    if (plugin) {
        gst_object_unref(plugin);
    }
    return loaded;
}

} // namespace

// The decoder a stream gets is loaded before the stream needs it (here libav, the best-ranked
// H.264 and H.265 decoder). Runs first: nothing in this process has loaded libav yet.
void GStreamerRuntimeTest::decoderPluginLoadedAhead()
{
    QVERIFY(!pluginLoaded("libav"));
    LogLineRecorder log;
    QVERIFY(GStreamer::loadPreferredDecoders());
    QVERIFY(pluginLoaded("libav"));
    QVERIFY2(log.contains(QStringLiteral("Decoder preloaded for video/x-h264 : avdec_h264")), qPrintable(log.lines().join('\n')));
    QVERIFY(log.contains(QStringLiteral("Decoder preloaded for video/x-h265 : avdec_h265")));
}

void GStreamerRuntimeTest::initialisesAndChecks()
{
    LogLineRecorder log;
    QVERIFY(initWithArgs());
    const QString version = QStringLiteral("GStreamer initialized: %1.%2.").arg(GST_VERSION_MAJOR).arg(GST_VERSION_MINOR);
    QVERIFY2(log.contains(version), qPrintable(log.lines().join('\n')));
    QVERIFY(!log.contains(QStringLiteral("version mismatch")));
    QVERIFY(log.contains(QStringLiteral("Video decoder ranks:")));
    QVERIFY(log.contains(QStringLiteral("/avdec_h264 rank=")));
    QVERIFY(log.linesAtLeast(QtCriticalMsg).isEmpty());

    GstPlugin *own = gst_registry_find_plugin(gst_registry_get(), "obk");
    QVERIFY(own);
    gst_object_unref(own);
    for (const char *element : {"obkqvideosink", "obkvideosinkbin"}) {
        GstElementFactory *factory = gst_element_factory_find(element);
        QVERIFY2(factory, element);
        gst_object_unref(factory);
    }

    QVERIFY(!GStreamer::initRuntime({}, {false, QStringLiteral("broken runtime")}));
    QVERIFY(log.contains(QStringLiteral("Invalid GStreamer environment configuration: \"broken runtime\"")));
}

void GStreamerRuntimeTest::missingPluginFailsAfterLookingUpTheRest_data()
{
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QStringList>("reported");

    QTest::newRow("two required") << QStringList{"matroska", "rtsp"}
                                  << QStringList{"Required GStreamer plugin not found: matroska",
                                                 "Required GStreamer plugin not found: rtsp"};
    QTest::newRow("transport streams") << QStringList{"mpegtsdemux"}
                                       << QStringList{"Required GStreamer plugin not found: mpegtsdemux"};
    QTest::newRow("no converter") << QStringList{"videoconvertscale"}
                                  << QStringList{"videoconvertscale (or videoconvert+videoscale)"};
}

void GStreamerRuntimeTest::missingPluginFailsAfterLookingUpTheRest()
{
    QFETCH(QStringList, hidden);
    QFETCH(QStringList, reported);

    // Taken out of the registry for this case and put back after it.
    GstRegistry *registry = gst_registry_get();
    QList<GstPlugin *> removed;
    for (const QString &name : hidden) {
        GstPlugin *plugin = gst_registry_find_plugin(registry, name.toUtf8().constData());
        QVERIFY2(plugin, qPrintable(name));
        gst_registry_remove_plugin(registry, plugin);
        removed.append(plugin);
    }

    LogLineRecorder log;
    const bool ok = GStreamer::completeInit();
    for (GstPlugin *plugin : removed) {
        gst_registry_add_plugin(registry, plugin);
    }
    QVERIFY(!ok);
    for (const QString &line : reported) {
        QVERIFY2(log.contains(line), qPrintable(log.lines().join('\n')));
    }
    QVERIFY(log.contains(QStringLiteral("GStreamer environment diagnostics:")));
    QVERIFY(log.contains(QStringLiteral("Plugin verification failed")));
    QVERIFY(!log.contains(QStringLiteral("Video decoder ranks:")));
    QCOMPARE(log.count(QStringLiteral("Required GStreamer plugin not found:")), reported.size());
}

void GStreamerRuntimeTest::externalLoaderFailureFails()
{
    QVERIFY(initWithArgs());
    LogLineRecorder log;
    // The scanner's complaint arrives through GLib's log, in whatever letter case.
    g_log("GStreamer", G_LOG_LEVEL_WARNING, "EXTERNAL plugin loader failed. This most likely means that the plugin loader "
                                            "helper binary was not found");
    QVERIFY(!GStreamer::completeInit());
    QVERIFY(log.contains(QStringLiteral("GStreamer external plugin loader failed.")));
    QVERIFY(log.contains(QStringLiteral("GStreamer EXTERNAL plugin loader failed")));
    // A new run starts clean.
    QVERIFY(initWithArgs());
}

void GStreamerRuntimeTest::storedDebugLevelClamped_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QByteArray>("gstDebug");
    QTest::addColumn<int>("expected");

    QTest::newRow("above range") << QVariant(12) << QByteArray() << 9;
    QTest::newRow("below range") << QVariant(-1) << QByteArray() << 0;
    QTest::newRow("in range") << QVariant(4) << QByteArray() << 4;
    QTest::newRow("GST_DEBUG wins") << QVariant(7) << QByteArray("2") << 1;
}

void GStreamerRuntimeTest::storedDebugLevelClamped()
{
    QFETCH(QVariant, stored);
    QFETCH(QByteArray, gstDebug);
    QFETCH(int, expected);

    gst_debug_set_default_threshold(GST_LEVEL_ERROR);
    QSettings().setValue(QStringLiteral("gstDebugLevel"), stored);
    if (!gstDebug.isEmpty()) {
        qputenv("GST_DEBUG", gstDebug);
    }
    GStreamer::completeInit();
    qunsetenv("GST_DEBUG");
    QSettings().remove(QStringLiteral("gstDebugLevel"));
    QCOMPARE(int(gst_debug_get_default_threshold()), expected);

    // Later changes of the setting apply, clamped the same way.
    GStreamer::setDebugLevel(stored.toInt());
    QCOMPARE(int(gst_debug_get_default_threshold()), qBound(0, stored.toInt(), 9));
    gst_debug_set_default_threshold(GST_LEVEL_ERROR);
}

void GStreamerRuntimeTest::hardwareDecoderClassification_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("klass");
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<bool>("hardware");

    QTest::newRow("software by name") << QByteArray("obkfakeh264dec") << QByteArray("Codec/Decoder/Video")
                                      << QByteArray("decodes") << false;
    QTest::newRow("hint in name") << QByteArray("obkfakenvh264dec") << QByteArray("Codec/Decoder/Video")
                                  << QByteArray("decodes") << true;
    QTest::newRow("klass says hardware") << QByteArray("obkfakeplain1") << QByteArray("Codec/Decoder/Video/Hardware")
                                         << QByteArray("decodes") << true;
    QTest::newRow("description says hardware") << QByteArray("obkfakeplain2") << QByteArray("Codec/Decoder/Video")
                                               << QByteArray("HARDWARE accelerated") << true;
    QTest::newRow("android software") << QByteArray("amcviddec-omxgoogleh264decoder") << QByteArray("Codec/Decoder/Video")
                                      << QByteArray("uses hardware") << false;
    QTest::newRow("android codec2 software") << QByteArray("amcviddec-c2androidavcdecoder")
                                             << QByteArray("Codec/Decoder/Video") << QByteArray("x") << false;
    QTest::newRow("android other") << QByteArray("amcviddec-c2exynosh264") << QByteArray("Codec/Decoder/Video")
                                   << QByteArray("x") << true;
}

void GStreamerRuntimeTest::hardwareDecoderClassification()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, klass);
    QFETCH(QByteArray, description);
    QFETCH(bool, hardware);

    QVERIFY(FakeGstElements::registerFactory(name.constData(), klass.constData(), description.constData(), GST_RANK_NONE));
    GstElementFactory *factory = gst_element_factory_find(name.constData());
    QVERIFY(factory);
    QCOMPARE(GStreamer::isHardwareDecoderFactory(factory), hardware);
    gst_object_unref(factory);
    QVERIFY(!GStreamer::isHardwareDecoderFactory(nullptr));
}

OBK_REGISTER_TEST(GStreamerRuntimeTest);
#include "GStreamerRuntimeTest.moc"
