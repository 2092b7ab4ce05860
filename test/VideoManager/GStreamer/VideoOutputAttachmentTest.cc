/*
 * Checks how a receiver's sink bin is tied to a video output and when pictures are delivered to
 * it. Each test makes a bin, attaches it through the GStreamer functions, and reads the result
 * from the inner sink's properties, from the controllers parented to the receiver object, or from
 * the log. The plug-in has to be registered before a bin is made, and each bin is released by the
 * test that made it.
 */
#include "VideoManager/VideoReceiver/GStreamer/GStreamer.h"
#include "VideoManager/VideoReceiver/GStreamer/OBKQVideoSinkController.h"
#include "VideoManager/VideoReceiver/GStreamer/gstobk/GstObkQVideoSink.h"
#include "VideoManager/VideoReceiver/GStreamer/gstobk/GstObkVideoSinkBin.h"
#include "VideoManager/VideoReceiver/GStreamer/gstobk/gstobkplugin.h"

#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtMultimedia/QVideoSink>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

#include <gst/gst.h>

namespace {

// The longest a window change or a deferred deletion may take; polling stops as soon as the
// condition holds.
constexpr int attachWaitMs = 60000;

// The display sink the core plug-in makes, with or without the zero-copy request.
GstElement *makeSinkBin(bool zeroCopy)
{
    // "gpu-zerocopy" is fixed at construction.
    auto *bin = GST_ELEMENT(g_object_new(GST_TYPE_OBK_VIDEO_SINK_BIN, "gpu-zerocopy", gboolean(zeroCopy), nullptr));
    // Takes over the floating reference, so the caller owns the bin and ends with
    // gst_object_unref().
    return GST_ELEMENT(gst_object_ref_sink(bin));
}

// The caller gets a reference of its own to the inner sink and has to release it, as activeOf()
// and targetOf() do.
GstElement *innerOf(GstElement *bin)
{
    return gst_obk_video_sink_bin_get_qvideosink(GST_OBK_VIDEO_SINK_BIN(bin));
}

// Reads the property afresh on each call, so it can be polled while window events are still
// arriving.
gboolean activeOf(GstElement *bin)
{
    GstElement *inner = innerOf(bin);
    gboolean active = FALSE;
    g_object_get(inner, "active", &active, nullptr);
    gst_object_unref(inner);
    return active;
}

// Returns a bare address without a reference, fit for comparing with a sink or with null but not
// for keeping.
gpointer targetOf(GstElement *bin)
{
    GstElement *inner = innerOf(bin);
    gpointer target = nullptr;
    g_object_get(inner, "qvideosink", &target, nullptr);
    gst_object_unref(inner);
    return target;
}

// Looks at direct children only: a controller is parented to the receiver object given at attach,
// so the size of this list is the number of live controllers.
QList<OBKQVideoSinkController *> controllersOf(QObject *receiver)
{
    return receiver->findChildren<OBKQVideoSinkController *>(QString(), Qt::FindDirectChildrenOnly);
}

// A real QML VideoOutput in a real (offscreen) window.
struct Output
{
    // Members are destroyed in reverse order, so the item goes first, then the window, and the
    // engine that created the item goes last.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window{new QQuickWindow};
    std::unique_ptr<QQuickItem> item;

    // Fails with the component's error text when the QML cannot be created, for example when an
    // import is not installed. The window is shown only on success.
    bool create(QString *error)
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtMultimedia\nVideoOutput { width: 64; height: 48 }", QUrl());
        item.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!item) {
            *error = component.errorString();
            return false;
        }
        // This sets the visual parent only; the unique_ptr still owns the item.
        item->setParentItem(window->contentItem());
        window->resize(64, 48);
        window->show();
        return true;
    }
    // Needs a successful create() first, as item is null until then.
    QVideoSink *videoSink() const { return item->property("videoSink").value<QVideoSink *>(); }
};

} // namespace

// A receiver's sink bin bound to a QML VideoOutput: one controller per attach,
// delivery following the window that shows the output.
class VideoOutputAttachmentTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void deliveryFollowsWindow();
    void followsOutputIntoAnotherWindow();
    void secondAttachReplacesController();
    void zeroCopyArmedOnlyWhenAsked_data();
    void zeroCopyArmedOnlyWhenAsked();
    void refusals();
    void rendererAnnounced();
};

void VideoOutputAttachmentTest::initTestCase()
{
    QVERIFY(gst_init_check(nullptr, nullptr, nullptr));
    // Registration needs GStreamer initialised, hence the order.
    QVERIFY(gst_plugin_obk_register());
    // Later tests look for info lines in the log, and these rules let the two categories through.
    QLoggingCategory::setFilterRules(QStringLiteral("Video.GStreamer.GStreamer.info=true\nVideo.GStreamer.HwBuffers.Facade.info=true"));
}

void VideoOutputAttachmentTest::deliveryFollowsWindow()
{
    Output output;
    QString error;
    QVERIFY2(output.create(&error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(output.window->isExposed(), attachWaitMs);
    QObject receiver;
    GstElement *bin = makeSinkBin(false);

    GStreamer::attachAppSink(&receiver, bin, output.item.get());
    QCOMPARE(controllersOf(&receiver).size(), 1);
    QCOMPARE(targetOf(bin), static_cast<gpointer>(output.videoSink()));
    // Checked without waiting, because attaching sets the state before it returns. The window
    // changes below come through the event loop and are polled instead.
    QVERIFY(activeOf(bin));

    // Minimizing and hiding are separate ways for a window to stop showing. Each is undone before
    // the next, so both edges, on to off and off to on, are seen for each.
    output.window->showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(!activeOf(bin), attachWaitMs);
    output.window->showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(activeOf(bin), attachWaitMs);
    output.window->hide();
    QTRY_VERIFY_WITH_TIMEOUT(!activeOf(bin), attachWaitMs);
    output.window->show();
    QTRY_VERIFY_WITH_TIMEOUT(activeOf(bin), attachWaitMs);

    // Out of every window: delivery off.
    output.item->setParentItem(nullptr);
    // The item announces its change of window inside setParentItem(), so the result is there at
    // once.
    QVERIFY(!activeOf(bin));
    gst_object_unref(bin);
}

void VideoOutputAttachmentTest::followsOutputIntoAnotherWindow()
{
    Output output;
    QString error;
    QVERIFY2(output.create(&error), qPrintable(error));
    QObject receiver;
    GstElement *bin = makeSinkBin(false);
    GStreamer::attachAppSink(&receiver, bin, output.item.get());
    QVERIFY(activeOf(bin));

    QQuickWindow other;
    other.resize(64, 48);
    // The item moves straight from one window to the other and is never without one in between.
    output.item->setParentItem(other.contentItem());
    // The new window is not shown yet.
    QVERIFY(!activeOf(bin));
    other.show();
    QTRY_VERIFY_WITH_TIMEOUT(activeOf(bin), attachWaitMs);
    // The old window no longer switches delivery.
    output.window->hide();
    output.window->showMinimized();
    // Gives the old window's pending events a chance to arrive; without it the next check could
    // pass merely because nothing had been handled yet.
    QCoreApplication::processEvents();
    QVERIFY(activeOf(bin));
    other.showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(!activeOf(bin), attachWaitMs);
    // The other window is destroyed before the item, being declared later, so the item leaves it
    // first.
    output.item->setParentItem(nullptr);
    gst_object_unref(bin);
}

void VideoOutputAttachmentTest::secondAttachReplacesController()
{
    Output output;
    QString error;
    QVERIFY2(output.create(&error), qPrintable(error));
    QObject receiver;
    GstElement *first = makeSinkBin(false);
    GstElement *second = makeSinkBin(false);

    GStreamer::attachAppSink(&receiver, first, output.item.get());
    // A QPointer turns null when its object is deleted, which is how the deferred deletion is
    // noticed below.
    QPointer<OBKQVideoSinkController> old = controllersOf(&receiver).value(0);
    QVERIFY(old);
    GStreamer::attachAppSink(&receiver, second, output.item.get());
    // The first controller let its element go before the second was made, and is deleted later.
    QVERIFY(old->isReleased());
    QCOMPARE(targetOf(first), nullptr);
    QVERIFY(!activeOf(first));
    QTRY_VERIFY_WITH_TIMEOUT(!old, attachWaitMs);
    // Counted only after the old controller is gone, since until its deletion it is still a child
    // of the receiver.
    QCOMPARE(controllersOf(&receiver).size(), 1);
    QCOMPARE(targetOf(second), static_cast<gpointer>(output.videoSink()));
    QVERIFY(activeOf(second));
    output.item->setParentItem(nullptr);
    gst_object_unref(first);
    gst_object_unref(second);
}

void VideoOutputAttachmentTest::zeroCopyArmedOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("zeroCopy");
    QTest::newRow("gpu-zerocopy false") << false;
    QTest::newRow("gpu-zerocopy true") << true;
}

// The row's value is both the request and the expected result: false leaves the inner sink unarmed
// with neither line logged, true arms it and logs both. A bare QVideoSink is enough here, so no
// window is involved.
void VideoOutputAttachmentTest::zeroCopyArmedOnlyWhenAsked()
{
    QFETCH(bool, zeroCopy);
    QVideoSink videoSink;
    QObject receiver;
    GstElement *bin = makeSinkBin(zeroCopy);
    // Recording starts before the setup call, because the lines are written during it.
    LogLineRecorder log;
    QVERIFY(GStreamer::setupQVideoSinkElement(bin, &videoSink, &receiver));
    GstElement *inner = innerOf(bin);
    QCOMPARE(bool(gst_obk_qvideo_sink_zero_copy_armed(GST_OBK_QVIDEO_SINK(inner))), zeroCopy);
    gst_object_unref(inner);
    QCOMPARE(log.contains(QStringLiteral("D3D11 zero-copy path available")), zeroCopy);
    QCOMPARE(log.contains(QStringLiteral("D3D12 zero-copy path available")), zeroCopy);
    gst_object_unref(bin);
}

// Three unusable inputs, told apart by what becomes of a controller already in place. A wrong item
// and a null bin are turned away before it is touched, while a bin without the right child is
// found out only after it was let go.
void VideoOutputAttachmentTest::refusals()
{
    QObject receiver;
    QVideoSink videoSink;
    GstElement *bin = makeSinkBin(false);
    GStreamer::setupQVideoSinkElement(bin, &videoSink, &receiver);
    QPointer<OBKQVideoSinkController> kept = controllersOf(&receiver).value(0);
    QVERIFY(kept);

    LogLineRecorder log;
    QQuickItem plainItem;
    // A plain item has no video sink to offer, so the earlier attachment stays as it was.
    GStreamer::attachAppSink(&receiver, bin, &plainItem);
    QVERIFY(log.contains(QStringLiteral("Widget is not a VideoOutput, cannot connect obkqvideosink")));
    QVERIFY(!kept->isReleased());

    QVERIFY(!GStreamer::setupQVideoSinkElement(nullptr, &videoSink, &receiver));
    QVERIFY(log.contains(QStringLiteral("setupQVideoSinkElement: null sinkBin, videoSink, or controllerParent")));
    QVERIFY(!kept->isReleased());

    // A valid element, so it passes the null check and fails at the search for the inner sink.
    GstElement *notABin = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("fakesink", nullptr)));
    QVERIFY(!GStreamer::setupQVideoSinkElement(notABin, &videoSink, &receiver));
    QVERIFY(log.contains(QStringLiteral("setupQVideoSinkElement: bin has no obkqvideosink child")));
    // The old controller was let go all the same; none is left.
    QTRY_VERIFY_WITH_TIMEOUT(!kept, attachWaitMs);
    QVERIFY(controllersOf(&receiver).isEmpty());
    gst_object_unref(notABin);
    gst_object_unref(bin);
}

void VideoOutputAttachmentTest::rendererAnnounced()
{
    LogLineRecorder log;
    QQuickWindow window;
    // The recorder already exists at this point, as the backend is announced within this call.
    GStreamer::onMainWindowReady(&window);
    // This machine renders in software or through OpenGL, whichever the platform offers.
    const QString expected = window.graphicsApi() == QSGRendererInterface::OpenGL
                                 ? QStringLiteral("Resolved RHI backend: OpenGL → zero-copy path: GLMemory/DMABuf")
                                 : QStringLiteral("Resolved RHI backend: Software → zero-copy path: CPU");
    QVERIFY2(log.contains(expected), qPrintable(log.lines().join('\n')));
}

OBK_REGISTER_TEST(VideoOutputAttachmentTest);
#include "VideoOutputAttachmentTest.moc"
