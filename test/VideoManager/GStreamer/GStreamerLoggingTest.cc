#include "VideoManager/VideoReceiver/GStreamer/GStreamerLogging.h"

#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>

#include <gst/gst.h>

// GLib's and GStreamer's own output reaches the program's log, secrets removed,
// and pipeline graphs are written without them too.
class GStreamerLoggingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void glibLevels_data();
    void glibLevels();
    void uriLosesUserInfo_data();
    void uriLosesUserInfo();
    void graphsKeepTenWithoutSecrets();
    void noGraphWhenGStreamerWritesItsOwn();
    void gstreamerLevels_data();
    void gstreamerLevels();
    void gstreamerLinesNameTheirObject_data();
    void gstreamerLinesNameTheirObject();

private:
    QString graphDir() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/obk-pipeline-dot");
    }
};

void GStreamerLoggingTest::initTestCase()
{
    QVERIFY(gst_init_check(nullptr, nullptr, nullptr));
    QLoggingCategory::setFilterRules(QStringLiteral("Video.GStreamer.*=true"));
    GStreamer::installGLibHandlers();
}

void GStreamerLoggingTest::glibLevels_data()
{
    QTest::addColumn<QByteArray>("domain");
    QTest::addColumn<int>("level");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("severity");
    QTest::addColumn<QString>("line");

    QTest::newRow("warning keeps its domain") << QByteArray("GStreamer") << int(G_LOG_LEVEL_WARNING) << QByteArray("bad caps")
                                              << int(QtWarningMsg) << "GStreamer bad caps";
    QTest::newRow("no domain") << QByteArray() << int(G_LOG_LEVEL_MESSAGE) << QByteArray("hello") << int(QtInfoMsg)
                               << "GLib hello";
    QTest::newRow("critical") << QByteArray("GLib-GObject") << int(G_LOG_LEVEL_CRITICAL) << QByteArray("assertion")
                              << int(QtCriticalMsg) << "GLib-GObject assertion";
    QTest::newRow("python noise is debug") << QByteArray("GStreamer") << int(G_LOG_LEVEL_CRITICAL)
                                           << QByteArray("PyGObject initialization failed") << int(QtDebugMsg)
                                           << "GStreamer PyGObject initialization failed";
    QTest::newRow("bearer token redacted") << QByteArray("whep") << int(G_LOG_LEVEL_WARNING)
                                           << QByteArray("POST failed, Authorization: Bearer abc123secret") << int(QtWarningMsg)
                                           << "[REDACTED]";
}

void GStreamerLoggingTest::glibLevels()
{
    QFETCH(QByteArray, domain);
    QFETCH(int, level);
    QFETCH(QByteArray, message);
    QFETCH(int, severity);
    QFETCH(QString, line);

    LogLineRecorder log;
    g_log(domain.isEmpty() ? nullptr : domain.constData(), GLogLevelFlags(level), "%s", message.constData());
    QVERIFY2(log.contains(line), qPrintable(log.lines().join('\n')));
    QVERIFY(!log.lines().join('\n').contains(QLatin1String("abc123secret")));
    const QStringList above = log.linesAtLeast(QtMsgType(severity));
    QVERIFY(!above.filter(line).isEmpty());
    if (severity != QtCriticalMsg) {
        const QtMsgType next = severity == QtDebugMsg ? QtInfoMsg : severity == QtInfoMsg ? QtWarningMsg : QtCriticalMsg;
        QVERIFY(log.linesAtLeast(next).filter(line).isEmpty());
    }
}

void GStreamerLoggingTest::uriLosesUserInfo_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("secret");

    QTest::newRow("rtsp credentials") << "rtsp://pilot:hunter2@cam.local/live" << "hunter2";
    QTest::newRow("whep token as user") << "wheps://tok3n@m.example.com/whep" << "tok3n";
    QTest::newRow("not parseable") << "rtsp://pilot:hun ter2@[bad/live" << "hun ter2";
    QTest::newRow("token in query") << "rtsp://cam.local/live?vt=qu3ry" << "qu3ry";
}

void GStreamerLoggingTest::uriLosesUserInfo()
{
    QFETCH(QString, uri);
    QFETCH(QString, secret);
    QVERIFY(!GStreamer::loggableUri(uri).contains(secret));
}

void GStreamerLoggingTest::graphsKeepTenWithoutSecrets()
{
    QDir dir(graphDir());
    QVERIFY(dir.mkpath(QStringLiteral(".")));
    // Twelve older graphs, each a second older than the next.
    for (int i = 0; i < 12; ++i) {
        QFile file(dir.filePath(QStringLiteral("old-%1.dot").arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("digraph {}");
        file.flush();
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-100 + i), QFileDevice::FileModificationTime));
        file.close();
    }

    GstElement *pipeline = gst_pipeline_new("receiver");
    GstElement *source = gst_element_factory_make("rtspsrc", "source");
    g_object_set(source, "location", "rtsp://cam.local/live", "user-id", "pilot", "user-pw", "hunter2", nullptr);
    gst_bin_add(GST_BIN(pipeline), source);
    const QString path = GStreamer::writePipelineDot(pipeline, "pipeline-error");
    gst_object_unref(pipeline);

    QVERIFY(!path.isEmpty());
    QVERIFY(QFileInfo(path).fileName().startsWith(QLatin1String("pipeline-error-")));
    const QStringList remaining = dir.entryList({QStringLiteral("*.dot")}, QDir::Files);
    QCOMPARE(remaining.size(), 10);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(!remaining.contains(QStringLiteral("old-%1.dot").arg(i)));
    }
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    QVERIFY2(text.contains("GstRTSPSrc"), text.left(400).constData());
    QVERIFY(!text.contains("hunter2"));
    QVERIFY(!text.contains("pilot"));
    dir.removeRecursively();
}

void GStreamerLoggingTest::noGraphWhenGStreamerWritesItsOwn()
{
    QDir(graphDir()).removeRecursively();
    qputenv("GST_DEBUG_DUMP_DOT_DIR", QDir::tempPath().toUtf8());
    GstElement *pipeline = gst_pipeline_new("receiver");
    const QString path = GStreamer::writePipelineDot(pipeline, "manual");
    qunsetenv("GST_DEBUG_DUMP_DOT_DIR");
    gst_object_unref(pipeline);
    QVERIFY(path.isEmpty());
    QVERIFY(!QDir(graphDir()).exists() || QDir(graphDir()).entryList({QStringLiteral("*.dot")}).isEmpty());
}

void GStreamerLoggingTest::gstreamerLevels_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("debugOn");
    QTest::addColumn<int>("severity");
    QTest::addColumn<bool>("logged");
    QTest::newRow("error") << int(GST_LEVEL_ERROR) << false << int(QtCriticalMsg) << true;
    QTest::newRow("warning") << int(GST_LEVEL_WARNING) << false << int(QtWarningMsg) << true;
    QTest::newRow("info") << int(GST_LEVEL_INFO) << false << int(QtInfoMsg) << true;
    QTest::newRow("debug, category off") << int(GST_LEVEL_DEBUG) << false << int(QtDebugMsg) << false;
    QTest::newRow("debug, category on") << int(GST_LEVEL_DEBUG) << true << int(QtDebugMsg) << true;
    QTest::newRow("log never") << int(GST_LEVEL_LOG) << true << int(QtDebugMsg) << false;
    QTest::newRow("trace never") << int(GST_LEVEL_TRACE) << true << int(QtDebugMsg) << false;
}

void GStreamerLoggingTest::gstreamerLevels()
{
    QFETCH(int, level);
    QFETCH(bool, debugOn);
    QFETCH(int, severity);
    QFETCH(bool, logged);
    GST_DEBUG_CATEGORY_STATIC(testCategory);
    GST_DEBUG_CATEGORY_INIT(testCategory, "obkloggingtest", 0, "logging test");
    gst_debug_set_active(TRUE);
    gst_debug_category_set_threshold(testCategory, GST_LEVEL_MEMDUMP);
    QLoggingCategory::setFilterRules(debugOn ? QStringLiteral("Video.GStreamer.*=true")
                                             : QStringLiteral("Video.GStreamer.*=true\nVideo.GStreamer.GStreamerAPI.debug=false"));
    GStreamer::installGstLogFunction();
    LogLineRecorder log;
    GST_CAT_LEVEL_LOG(testCategory, GstDebugLevel(level), nullptr, "line at level %d", level);
    GStreamer::removeGstLogFunction();
    QLoggingCategory::setFilterRules(QStringLiteral("Video.GStreamer.*=true"));
    const QString line = QStringLiteral("line at level %1").arg(level);
    QCOMPARE(log.contains(line), logged);
    if (logged) {
        QVERIFY(!log.linesAtLeast(QtMsgType(severity)).filter(line).isEmpty());
    }
}

void GStreamerLoggingTest::gstreamerLinesNameTheirObject_data()
{
    QTest::addColumn<bool>("onPad");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("secret");

    QTest::newRow("element") << false << QByteArray("caps changed") << "<cam-sink> caps changed" << QString();
    QTest::newRow("pad") << true << QByteArray("linked") << "<cam-sink:sink> linked" << QString();
    QTest::newRow("rtsp credentials") << false << QByteArray("connecting to rtsp://pilot:hunter2@cam.local:8554/live")
                                      << "<cam-sink> connecting to rtsp://cam.local:8554/live" << "hunter2";
    QTest::newRow("password with an @") << false << QByteArray("opening rtsps://pilot:hun@ter2@10.0.0.7/live and waiting")
                                        << "<cam-sink> opening rtsps://10.0.0.7/live and waiting" << "ter2";
    QTest::newRow("bearer token") << false << QByteArray("POST failed, Authorization: Bearer abc123secret")
                                  << "<cam-sink> POST failed, Authorization: Bearer [REDACTED]" << "abc123secret";
}

// Each line about an element or pad starts with its name, as GStreamer's own log would show it,
// and never carries a credential the element was given.
void GStreamerLoggingTest::gstreamerLinesNameTheirObject()
{
    QFETCH(bool, onPad);
    QFETCH(QByteArray, message);
    QFETCH(QString, line);
    QFETCH(QString, secret);
    GST_DEBUG_CATEGORY_STATIC(objectCategory);
    GST_DEBUG_CATEGORY_INIT(objectCategory, "obkloggingobjects", 0, "logging test");
    gst_debug_set_active(TRUE);
    gst_debug_category_set_threshold(objectCategory, GST_LEVEL_WARNING);
    GstElement *element = gst_element_factory_make("fakesink", "cam-sink");
    QVERIFY(element);
    GstPad *pad = gst_element_get_static_pad(element, "sink");
    GStreamer::installGstLogFunction();
    LogLineRecorder log;
    GST_CAT_WARNING_OBJECT(objectCategory, onPad ? static_cast<gpointer>(pad) : static_cast<gpointer>(element), "%s",
                           message.constData());
    GStreamer::removeGstLogFunction();
    gst_object_unref(pad);
    gst_object_unref(gst_object_ref_sink(element));

    const QStringList lines = log.lines().filter(QStringLiteral("cam-sink"));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first(), line);
    if (!secret.isEmpty()) {
        QVERIFY(!log.lines().join('\n').contains(secret));
    }
}

OBK_REGISTER_TEST(GStreamerLoggingTest);
#include "GStreamerLoggingTest.moc"
