/*
 * Checks VideoReceiver through a tiny subclass whose operations do no work and emit their
 * completion signal at once. One group of checks covers initial values and a data-driven run of
 * the setters, where each row pairs a signal with a closure that sets one property. The other
 * calls operations by name, first on a receiver living in a second thread and then on one in the
 * test's own thread. The cross-thread case depends on order: the receiver is set up and moved
 * before the thread starts, and the thread is stopped at the end.
 */
#include "VideoManager/VideoReceiver/VideoReceiver.h"

#include "common/OBKTestMain.h"

#include <QtCore/QMetaEnum>
#include <QtCore/QThread>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <functional>

namespace {
// The smallest receiver there can be: it answers every request with one status.
class AnsweringReceiver : public VideoReceiver
{
public:
    using VideoReceiver::VideoReceiver;
    // The one status all completions carry. Set it before the object goes to another thread, since
    // nothing guards it; left alone, it is what operationsInvokableByName expects back.
    STATUS answer = STATUS_NOT_IMPLEMENTED;

    // The signal is emitted inside the call, so a directly connected listener has heard the answer
    // by the time the call returns.
    void start(uint32_t) override { emit onStartComplete(answer); }
    void stop() override { emit onStopComplete(answer); }
    void startDecoding(VideoSinkHandle) override { emit onStartDecodingComplete(answer); }
    void stopDecoding() override { emit onStopDecodingComplete(answer); }
    void startRecording(const QString &, FILE_FORMAT) override { emit onStartRecordingComplete(answer); }
    void stopRecording() override { emit onStopRecordingComplete(answer); }
    void takeScreenshot(const QString &) override { emit onTakeScreenshotComplete(answer); }
};
}

using Setter = std::function<void(VideoReceiver &, int)>;
// Lets QTest store the closures as a data column and QFETCH take them out again.
Q_DECLARE_METATYPE(Setter)

// What owners of a receiver rely on whatever the implementation: change
// signals only on change, and completions that cross threads by name.
class VideoReceiverTest : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void setterSignalsOnlyOnChange_data();
    void setterSignalsOnlyOnChange();
    void completionCrossesThreads();
    void operationsInvokableByName();
};

void VideoReceiverTest::defaults()
{
    AnsweringReceiver receiver;
    // The setter rows below are built on these defaults: value 0 of each row has to differ from
    // them, so a changed default may need its row changed too.
    QCOMPARE(receiver.rtpJitterLatencyMs(), 80);
    QVERIFY(receiver.autoReconnect());
    QVERIFY(!receiver.lowLatency());
    QVERIFY(!receiver.started());
    QVERIFY(!receiver.decoding());
    QVERIFY(receiver.uri().isEmpty());
    QCOMPARE(receiver.sink(), nullptr);

    const QMetaEnum status = QMetaEnum::fromType<VideoReceiver::STATUS>();
    QCOMPARE(status.valueToKey(VideoReceiver::STATUS_INVALID_URL), "STATUS_INVALID_URL");
    // STATUS_MAX equals the last status instead of lying one past it, so a loop over the statuses
    // has to include it.
    QCOMPARE(int(VideoReceiver::STATUS_MAX), int(VideoReceiver::STATUS_NOT_IMPLEMENTED));
    QCOMPARE(int(VideoReceiver::FILE_FORMAT_MP4), 2);
    const QMetaObject &meta = VideoReceiver::staticMetaObject;
    QCOMPARE(meta.classInfo(meta.indexOfClassInfo("QML.Creatable")).value(), "false");
}

void VideoReceiverTest::setterSignalsOnlyOnChange_data()
{
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<Setter>("set");

    // Made-up addresses with no object behind them. They serve as distinct non-null values to
    // store and compare; dereferencing one would be undefined behaviour.
    auto *info = reinterpret_cast<OBKVideoStreamInfo *>(quintptr(0x1000));
    auto *item = reinterpret_cast<QQuickItem *>(quintptr(0x2000));
    // Values 0 and 1 are two distinct values of each field; 0 differs from the default.
    QTest::newRow("name") << QByteArray(SIGNAL(nameChanged(QString)))
                          << Setter([](VideoReceiver &r, int v) { r.setName(v ? "thermalVideo" : "videoContent"); });
    QTest::newRow("uri") << QByteArray(SIGNAL(uriChanged(QString)))
                         << Setter([](VideoReceiver &r, int v) { r.setUri(v ? "udp://0.0.0.0:5600" : "rtsp://h/x"); });
    // The value is inverted because the default is false: 0 sets true, a change, and 1 sets false
    // again.
    QTest::newRow("started") << QByteArray(SIGNAL(startedChanged(bool)))
                             << Setter([](VideoReceiver &r, int v) { r.setStarted(!v); });
    QTest::newRow("lowLatency") << QByteArray(SIGNAL(lowLatencyChanged(bool)))
                                << Setter([](VideoReceiver &r, int v) { r.setLowLatency(!v); });
    QTest::newRow("jitter") << QByteArray(SIGNAL(rtpJitterLatencyMsChanged(int)))
                            << Setter([](VideoReceiver &r, int v) { r.setRtpJitterLatencyMs(v ? 200 : 0); });
    QTest::newRow("stun") << QByteArray(SIGNAL(stunServerChanged(QString)))
                          << Setter([](VideoReceiver &r, int v) { r.setStunServer(v ? "stun:b" : "stun:a"); });
    // Not inverted, unlike the other flags: the default here is true, so 0 sets false and already
    // counts as a change.
    QTest::newRow("autoReconnect") << QByteArray(SIGNAL(autoReconnectChanged(bool)))
                                   << Setter([](VideoReceiver &r, int v) { r.setAutoReconnect(v); });
    // The pointer rows start with the non-null value, as setting nullptr first would not differ
    // from an empty receiver.
    QTest::newRow("streamInfo") << QByteArray(SIGNAL(videoStreamInfoChanged()))
                                << Setter([info](VideoReceiver &r, int v) { r.setVideoStreamInfo(v ? nullptr : info); });
    QTest::newRow("sink") << QByteArray(SIGNAL(sinkChanged(VideoSinkHandle)))
                          << Setter([](VideoReceiver &r, int v) { r.setSink(v ? nullptr : VideoSinkHandle(0x3000)); });
    QTest::newRow("widget") << QByteArray(SIGNAL(widgetChanged(QQuickItem *)))
                            << Setter([item](VideoReceiver &r, int v) { r.setWidget(v ? nullptr : item); });
}

void VideoReceiverTest::setterSignalsOnlyOnChange()
{
    QFETCH(QByteArray, signal);
    QFETCH(Setter, set);

    AnsweringReceiver receiver;
    QSignalSpy spy(&receiver, signal.constData());
    // The signal is looked up from its text at run time, so a misspelt signature shows up here and
    // not as a puzzling count of 0.
    QVERIFY(spy.isValid());
    set(receiver, 0);
    QCOMPARE(spy.count(), 1);
    set(receiver, 0);
    // Setting the same value again must leave the count at 1; the different value that follows
    // raises it to 2, which shows the setter still signals.
    QCOMPARE(spy.count(), 1);
    set(receiver, 1);
    QCOMPARE(spy.count(), 2);
}

void VideoReceiverTest::completionCrossesThreads()
{
    // Receivers answer from their own thread; the owner hears it queued on its own.
    QThread thread;
    // Created without a parent, because QObject refuses to move an object that has one to another
    // thread.
    auto *receiver = new AnsweringReceiver;
    receiver->answer = VideoReceiver::STATUS_INVALID_STATE;
    receiver->moveToThread(&thread);
    // The receiver belongs to the worker thread, so it is deleted there: deferred deletions still
    // run as that thread finishes.
    connect(&thread, &QThread::finished, receiver, &QObject::deleteLater);
    thread.start();

    QObject owner;
    QList<VideoReceiver::STATUS> heard;
    bool onOwnerThread = true;
    // With owner as context, the automatic connection is queued to the owner's thread. The lambda
    // therefore runs on the test thread and can touch the locals without a lock.
    connect(receiver, &VideoReceiver::onStartRecordingComplete, &owner, [&](VideoReceiver::STATUS status) {
        heard.append(status);
        onOwnerThread = onOwnerThread && QThread::currentThread() == owner.thread();
    });
    // The subclass has no Q_OBJECT, so the name is found in VideoReceiver's meta-object and the
    // virtual call leads to the override. Queued arguments are copied, which needs types known to
    // the meta-type system.
    QMetaObject::invokeMethod(receiver, "startRecording", Qt::QueuedConnection, Q_ARG(QString, "/tmp/x.mkv"),
                              Q_ARG(VideoReceiver::FILE_FORMAT, VideoReceiver::FILE_FORMAT_MP4));
    // Waiting this way runs the test thread's event loop; without that the queued answer would
    // never be delivered.
    QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 1, 10000);
    QCOMPARE(heard.first(), VideoReceiver::STATUS_INVALID_STATE);
    QVERIFY(onOwnerThread);
    thread.quit();
    // A QThread must not be destroyed while running, so the test waits for the loop to end before
    // the local goes out of scope.
    thread.wait();
}

void VideoReceiverTest::operationsInvokableByName()
{
    AnsweringReceiver receiver;
    QSignalSpy started(&receiver, &VideoReceiver::onStartComplete);
    QSignalSpy decoding(&receiver, &VideoReceiver::onStartDecodingComplete);
    QSignalSpy screenshot(&receiver, &VideoReceiver::onTakeScreenshotComplete);
    // Caller and receiver share a thread, so the call is direct and the counts below can be read
    // without an event loop. A name or argument type that doesn't match makes invokeMethod return
    // false.
    QVERIFY(QMetaObject::invokeMethod(&receiver, "start", Q_ARG(uint32_t, 3)));
    QVERIFY(QMetaObject::invokeMethod(&receiver, "startDecoding", Q_ARG(VideoSinkHandle, nullptr)));
    QVERIFY(QMetaObject::invokeMethod(&receiver, "takeScreenshot", Q_ARG(QString, "/tmp/x.jpg")));
    QCOMPARE(started.count(), 1);
    QCOMPARE(decoding.count(), 1);
    QCOMPARE(screenshot.count(), 1);
    QCOMPARE(screenshot.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_NOT_IMPLEMENTED);
}

OBK_REGISTER_TEST(VideoReceiverTest);
#include "VideoReceiverTest.moc"
