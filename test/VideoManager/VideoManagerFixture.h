#pragma once

#include "FakeVideoReceiver.h"
#include "VideoManager/VideoManager.h"

#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <condition_variable>
#include <memory>
#include <mutex>

// A video manager on fake receivers, bound to a window that carries the two video items. The
// back end comes up when the test releases it, so both orders of the start-up handshake can be
// played; local cameras are a list the test sets.
class VideoManagerFixture
{
public:
    VideoManagerFixture();
    ~VideoManagerFixture();

    // Builds the manager; the back end's worker waits for releaseBackend().
    void create();
    void releaseBackend(bool ok = true);
    // The scene has been synchronised once, as the render thread reports it.
    void qmlReady();
    // Both handshake steps, then waits for the two receivers.
    bool bringUp();
    // Runs what the manager and the receivers queued.
    static void flush();

    FakeVideoReceiver *receiver(const QString &name) const;
    VideoReceiver *anyReceiver(const QString &name) const;
    FakeVideoReceiver *main() const { return receiver(QStringLiteral("videoContent")); }
    FakeVideoReceiver *thermal() const { return receiver(QStringLiteral("thermalVideo")); }

    // Real receivers and sinks in place of the fakes, when set before create().
    std::function<VideoReceiver *(QObject *)> receiverFactory;
    std::function<VideoSinkHandle()> sinkFactory;

    std::unique_ptr<VideoManager> manager;
    QQuickWindow window;
    QStringList localCameras;
    bool whepSupported = true;
    // Decoder families the back end finds, and the preference it was last given.
    QList<int> decoderOptions;
    int codecPriority = -1;
    int receiversCreated = 0;

private:
    // The pool thread waits here for the test's verdict. Standard locks, not Qt's: the thread
    // checker sees the hand-over only through locks it instruments.
    struct BackendGate
    {
        void release(bool ok);
        bool wait();

        std::mutex mutex;
        std::condition_variable released;
        int permits = 0;
        bool ok = true;
    };
    std::shared_ptr<BackendGate> _backendGate = std::make_shared<BackendGate>();
};
